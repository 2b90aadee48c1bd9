// `nolvara-journal`, the host's command layer on standard input and output, as a second
// computer's Nolvara in tests: requests with numbered ids, answers matched by id, and the
// journal-change events it prints.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { REPO } from './app';

export const DRIVER_BINARY = process.env.NOLVARA_DRIVER ?? join(REPO, 'build/host/driver/nolvara-journal');

export interface Driver {
  call<T = unknown>(cmd: string, args: Record<string, unknown>, dialog?: string): Promise<T>;
  // The paths of every journal-change event so far, in order.
  events: string[][];
  close(): Promise<void>;
}

export function startDriver(dataHome: string): Driver {
  mkdirSync(dataHome, { recursive: true });
  const child: ChildProcess = spawn(DRIVER_BINARY, [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: dataHome, XDG_CACHE_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let next = 1;
  const waiting = new Map<number, { resolve(value: unknown): void; reject(error: unknown): void }>();
  const events: string[][] = [];
  createInterface({ input: child.stdout! }).on('line', (line) => {
    const message = JSON.parse(line) as { id?: number; ok?: unknown; error?: string; event?: string; payload?: [string, string[]] };
    if (message.event === 'journal-change') {
      events.push(message.payload![1]);
      return;
    }
    const pending = waiting.get(message.id!);
    if (!pending) return;
    waiting.delete(message.id!);
    if ('error' in message) pending.reject(new Error(message.error));
    else pending.resolve(message.ok);
  });
  child.on('exit', () => {
    for (const pending of waiting.values()) pending.reject(new Error('nolvara-journal ended'));
    waiting.clear();
  });
  return {
    events,
    call<T>(cmd: string, args: Record<string, unknown>, dialog?: string): Promise<T> {
      const id = next++;
      return new Promise<T>((resolve, reject) => {
        waiting.set(id, { resolve: resolve as (value: unknown) => void, reject });
        child.stdin!.write(`${JSON.stringify({ id, cmd, args, dialog: dialog ?? null })}\n`);
      });
    },
    async close() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
      child.stdin!.end();
      const late = setTimeout(() => child.kill('SIGKILL'), 5_000);
      await exited;
      clearTimeout(late);
    },
  };
}
