// A private X server of a chosen screen size, for tests that depend on the monitor.
import { spawn, type ChildProcess } from 'node:child_process';

export interface XServer {
  display: string;
  close(): Promise<void>;
}

export function startXvfb(width: number, height: number): Promise<XServer> {
  return new Promise((resolve, reject) => {
    // -displayfd: the server picks a free display number and writes it to fd 3 once ready.
    const server: ChildProcess = spawn(
      'Xvfb',
      ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
    );
    let errors = '';
    server.stderr!.on('data', (d) => (errors += d));
    let number = '';
    server.stdio[3]!.on('data', (d) => {
      number += d;
      if (!number.includes('\n')) return;
      resolve({
        display: `:${number.trim()}`,
        close: () =>
          new Promise<void>((done) => {
            if (server.exitCode !== null) return done();
            server.once('exit', () => done());
            server.kill('SIGTERM');
          }),
      });
    });
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it was ready: ${errors}`)));
  });
}
