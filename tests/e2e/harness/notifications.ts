// A private session bus (dbus-daemon) with a small notification service on it, for the tests of
// the stop-time reminder. Both end with stop(); the program under test gets `address` as its
// DBUS_SESSION_BUS_ADDRESS.
import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export interface Notification {
  id: number;
  app: string;
  replaces: number;
  summary: string;
  body: string;
  actions: string[];
  desktopEntry: string;
}

export interface NotificationService {
  address: string;
  // Every notification shown so far, in order.
  shown: Notification[];
  // Resolves with the next notification (or one already shown beyond `after`).
  next(after?: number): Promise<Notification>;
  // The person clicks the notification.
  click(id: number): void;
  stop(): Promise<void>;
}

const SERVICE = fileURLToPath(new URL('./notification-service.py', import.meta.url));

function firstLine(child: ChildProcess, what: string): Promise<string> {
  return new Promise((resolve, reject) => {
    let seen = '';
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => {
      lines.close();
      resolve(line);
    });
    child.stderr!.on('data', (d) => (seen += d));
    child.once('exit', (code) => reject(new Error(`${what} ended (${code}) before it was ready: ${seen}`)));
  });
}

async function ended(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exit = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await exit;
}

export async function startNotificationService(): Promise<NotificationService> {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let service: ChildProcess | undefined;
  try {
    const address = (await firstLine(daemon, 'dbus-daemon')).trim();
    service = spawn('/usr/bin/python3', [SERVICE], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const ready = firstLine(service, 'the notification service');
    await ready;
    const shown: Notification[] = [];
    const waiting: Array<() => void> = [];
    createInterface({ input: service.stdout! }).on('line', (line) => {
      shown.push(JSON.parse(line) as Notification);
      for (const wake of waiting.splice(0)) wake();
    });
    const running = service;
    return {
      address,
      shown,
      next: (after = shown.length) =>
        new Promise<Notification>((resolve) => {
          const check = () => {
            if (shown.length > after) resolve(shown[after]);
            else waiting.push(check);
          };
          check();
        }),
      click: (id) => running.stdin!.write(`click ${id}\n`),
      stop: async () => {
        await ended(running);
        await ended(daemon);
      },
    };
  } catch (e) {
    if (service) await ended(service);
    await ended(daemon);
    throw e;
  }
}
