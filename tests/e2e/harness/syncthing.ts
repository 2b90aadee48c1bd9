// Two Syncthing daemons on 127.0.0.1 keeping one folder in step, for tests of a journal shared
// between computers. No discovery, relays, NAT or usage reports: each daemon knows the other's
// loopback address. Every daemon is stopped by `stop()`, which also runs when starting fails.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freePort } from './app';

const FOLDER_ID = 'journal';

export interface SyncPeer {
  name: string;
  folder: string;
  deviceId: string;
  output(): string;
  // The REST API with the peer's key.
  rest(method: 'GET' | 'POST' | 'PATCH', path: string, body?: unknown): Promise<unknown>;
  // Stops exchanging the folder (the other computer goes offline, as far as the journal goes).
  pauseFolder(): Promise<void>;
  resumeFolder(): Promise<void>;
}

export interface SyncPair {
  a: SyncPeer;
  b: SyncPeer;
  // Waits until each daemon sees the other connected.
  connected(timeoutMs?: number): Promise<void>;
  stop(): Promise<void>;
}

interface Daemon extends SyncPeer {
  home: string;
  listen: number;
  gui: number;
  apiKey: string;
  process?: ChildProcess;
}

function generate(home: string): string {
  const made = spawnSync('syncthing', ['generate', `--home=${home}`, '--no-default-folder'], { encoding: 'utf8', timeout: 20_000 });
  const id = /Device ID: ([A-Z0-9-]{63})/.exec(`${made.stdout}${made.stderr}`)?.[1];
  if (made.status !== 0 || !id) throw new Error(`syncthing generate failed: ${made.stdout}${made.stderr}`);
  return id;
}

function configXml(self: Daemon, peer: Daemon): string {
  return `<configuration version="36">
    <folder id="${FOLDER_ID}" label="Journal" path="${self.folder}" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="${self.deviceId}"></device>
        <device id="${peer.deviceId}"></device>
        <maxConflicts>10</maxConflicts>
        <markerName>.stfolder</markerName>
    </folder>
    <device id="${self.deviceId}" name="${self.name}" compression="metadata"><address>dynamic</address></device>
    <device id="${peer.deviceId}" name="${peer.name}" compression="metadata"><address>tcp://127.0.0.1:${peer.listen}</address></device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:${self.gui}</address>
        <apikey>${self.apiKey}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${self.listen}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
        <crashReportingEnabled>false</crashReportingEnabled>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <setLowPriority>false</setLowPriority>
    </options>
</configuration>
`;
}

async function daemon(root: string, name: string): Promise<Daemon> {
  const home = join(root, `syncthing-${name}`);
  const folder = join(root, `replica-${name}`);
  // The folder marker a daemon expects in a shared folder that already exists.
  mkdirSync(join(folder, '.stfolder'), { recursive: true });
  const deviceId = generate(home);
  let log = '';
  const d: Daemon = {
    name,
    home,
    folder,
    deviceId,
    listen: await freePort(),
    gui: await freePort(),
    apiKey: `nolvara-test-${name}-${Math.random().toString(36).slice(2)}`,
    output: () => log,
    async rest(method, path, body) {
      const response = await fetch(`http://127.0.0.1:${d.gui}${path}`, {
        method,
        headers: { 'X-API-Key': d.apiKey, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(10_000),
      });
      const text = await response.text();
      if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
      return text ? JSON.parse(text) : null;
    },
    pauseFolder: () => d.rest('PATCH', `/rest/config/folders/${FOLDER_ID}`, { paused: true }).then(() => {}),
    resumeFolder: () => d.rest('PATCH', `/rest/config/folders/${FOLDER_ID}`, { paused: false }).then(() => {}),
  };
  (d as { appendLog?: (s: string) => void }).appendLog = (s: string) => (log += s);
  return d;
}

function start(d: Daemon): void {
  const child = spawn('syncthing', ['serve', `--home=${d.home}`, '--no-browser', '--no-restart', '--no-upgrade'], {
    env: { ...process.env, STNOUPGRADE: '1', STNORESTART: '1', HOME: d.home },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const append = (d as { appendLog?: (s: string) => void }).appendLog!;
  child.stdout!.on('data', (chunk: Buffer) => append(chunk.toString()));
  child.stderr!.on('data', (chunk: Buffer) => append(chunk.toString()));
  d.process = child;
}

async function stopDaemon(d: Daemon): Promise<void> {
  const child = d.process;
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  child.kill('SIGTERM');
  const late = setTimeout(() => child.kill('SIGKILL'), 5_000);
  await exited;
  clearTimeout(late);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts two daemons under `root` sharing one folder ("replica-a", "replica-b").
export async function startSyncPair(root: string): Promise<SyncPair> {
  const a = await daemon(root, 'a');
  const b = await daemon(root, 'b');
  writeFileSync(join(a.home, 'config.xml'), configXml(a, b));
  writeFileSync(join(b.home, 'config.xml'), configXml(b, a));
  const stop = async () => {
    await Promise.all([stopDaemon(a), stopDaemon(b)]);
  };
  try {
    start(a);
    start(b);
  } catch (error) {
    await stop();
    throw error;
  }
  const connected = async (timeoutMs = 30_000) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        const [ca, cb] = (await Promise.all([a.rest('GET', '/rest/system/connections'), b.rest('GET', '/rest/system/connections')])) as Array<{
          connections: Record<string, { connected: boolean }>;
        }>;
        if (ca!.connections[b.deviceId]?.connected && cb!.connections[a.deviceId]?.connected) return;
      } catch {
        // Not listening yet.
      }
      if (Date.now() > deadline) throw new Error(`the daemons did not connect:\n${a.output()}\n${b.output()}`);
      await sleep(100);
    }
  };
  return { a, b, connected, stop };
}
