// Starts the real built app with remote debugging and hands back its page, driven through
// Playwright over the DevTools protocol. Builds nothing: scripts/test builds first.
import { chromium, type Browser, type Page } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startCdpRelay, type CdpRelay } from './cdp-relay';
import { teachRoles } from './roles';

export const REPO = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
export const APP_BINARY = process.env.NOLVARA_APP ?? join(REPO, 'build/host/app/nolvara');

export type InvokeAnswer = { ok: true; value: unknown } | { ok: false; failure: string };

// The system language the app starts under: Russian or English (LANG and LANGUAGE).
export type Lang = 'ru' | 'en';

const LANG_ENV: Record<Lang, Record<string, string>> = {
  ru: { LANG: 'ru_RU.UTF-8', LANGUAGE: 'ru' },
  en: { LANG: 'en_US.UTF-8', LANGUAGE: 'en' },
};

export interface LaunchOptions {
  // The person's system language; default: whatever the test run has.
  lang?: Lang;
  // An X display such as ":99"; default: the DISPLAY of the test run, else Qt's offscreen platform.
  display?: string;
  // Force Qt's offscreen platform (faster; the system opener does not work there).
  offscreen?: boolean;
  // Extra environment for the app.
  env?: Record<string, string>;
  // Reuse a settings home (XDG_DATA_HOME) from an earlier launch, for resume tests.
  dataHome?: string;
  // Launch in this folder instead of a fresh temporary one, and leave it in place on close():
  // its settings and whatever the test made in it outlive the program. restart() does the same
  // with the launch's own folder.
  keep?: string;
  // Another program with the same debugging set-up (the benchmarks' bare web view).
  binary?: string;
  // Wait for the page's bridge to connect (default); off for a page without one.
  waitForHost?: boolean;
  // Command-line arguments of the program (e.g. ['--capture']).
  args?: string[];
}

export interface RunningApp {
  page: Page;
  browser: Browser;
  process: ChildProcess;
  // Date.now() just before the process was started.
  launchedAt: number;
  // Temporary folder of this launch; removed by close().
  root: string;
  // XDG_DATA_HOME of the app: the settings folder is inside it.
  dataHome: string;
  // The file named by NOLVARA_DIALOG_ANSWERS; see answerDialogs.
  answersFile: string;
  // Queues answers for the next native dialogs: a path, or '' for cancel.
  answerDialogs(...lines: string[]): void;
  // What the system opener was asked to open, in order (a stand-in xdg-open records it).
  opened(): string[];
  // Runs a host command in the page through the page's own bridge module.
  invoke(name: string, args?: Record<string, unknown>): Promise<InvokeAnswer>;
  // Like invoke, but throws with the failure text when the command fails.
  call<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  // Makes a folder under this launch's temporary folder (e.g. a journal).
  folder(name: string): string;
  // Everything the app printed.
  output(): string;
  // Resolves once the app has printed a line matching the pattern (the test's timeout bounds it).
  waitForOutput(pattern: RegExp): Promise<void>;
  // Ends the program as a person closing the window would and starts it again in the same
  // folder, with the same settings and options. This object then stands for the new program
  // (page, process, output and the rest); read `page` again afterwards.
  restart(): Promise<void>;
  close(): Promise<void>;
}

export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolvePort(port));
    });
  });
}

async function browserWebSocket(port: number, app: ChildProcess, output: () => string): Promise<string> {
  // The debugging endpoint comes up a moment after the process starts.
  for (let attempt = 0; attempt < 300; attempt++) {
    if (app.exitCode !== null || app.signalCode !== null)
      throw new Error(`the app ended before its debugging endpoint came up:\n${output()}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (res.ok) return ((await res.json()) as { webSocketDebuggerUrl: string }).webSocketDebuggerUrl;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the app's debugging endpoint never came up:\n${output()}`);
}

// One run of the program inside a launch's folder; restart() replaces it with the next one.
interface Program {
  page: Page;
  browser: Browser;
  process: ChildProcess;
  launchedAt: number;
  output(): string;
  waitForOutput(pattern: RegExp): Promise<void>;
  // Ends the program and its connection; safe to call more than once.
  stop(): Promise<void>;
}

interface LaunchFolder {
  root: string;
  dataHome: string;
  answersFile: string;
  openedLog: string;
  bin: string;
}

async function startProgram(binary: string, folder: LaunchFolder, options: LaunchOptions): Promise<Program> {
  const { root, dataHome, answersFile, openedLog, bin } = folder;
  mkdirSync(dataHome, { recursive: true });
  // The program counts the answers it has used, so each run starts from an empty file.
  writeFileSync(answersFile, '');
  rmSync(openedLog, { force: true });

  // A stand-in for the system opener so that no test starts a real browser or file manager.
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);

  const port = await freePort();
  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    ...(options.lang ? LANG_ENV[options.lang] : {}),
    PATH: `${bin}:${process.env.PATH ?? '/usr/bin:/bin'}`,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
    NOLVARA_DIALOG_ANSWERS: answersFile,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QTWEBENGINE_CHROMIUM_FLAGS:
      process.env.QTWEBENGINE_CHROMIUM_FLAGS ??
      '--disable-background-networking --disable-component-update --disable-domain-reliability --no-pings',
    ...(options.env ?? {}),
  };
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  if (options.display) env.DISPLAY = options.display;
  if ((options.offscreen || !env.DISPLAY) && !options.env?.QT_QPA_PLATFORM) env.QT_QPA_PLATFORM = 'offscreen';

  let log = '';
  const launchedAt = Date.now();
  const child = spawn(binary, options.args ?? [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout!.on('data', (d) => (log += d));
  child.stderr!.on('data', (d) => (log += d));
  const output = () => log;

  let relay: CdpRelay | undefined;
  let browser: Browser | undefined;
  const stop = async () => {
    await browser?.close().catch(() => {});
    await relay?.close().catch(() => {});
    if (child.exitCode === null && child.signalCode === null) {
      // SIGTERM closes the window as a person would; a program that does not end soon is killed.
      const ended = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      const stuck = setTimeout(() => child.kill('SIGKILL'), 15_000);
      await ended;
      clearTimeout(stuck);
    }
  };

  try {
    relay = await startCdpRelay(await browserWebSocket(port, child, output));
    browser = await chromium.connectOverCDP(relay.endpoint);
    const context = browser.contexts()[0];
    const page = context.pages()[0] ?? (await context.waitForEvent('page'));
    await teachRoles(page);
    if (options.waitForHost !== false)
      await page.waitForFunction(() => (globalThis as { nolvaraHost?: unknown }).nolvaraHost !== undefined);
    return {
      page,
      browser,
      process: child,
      launchedAt,
      output,
      waitForOutput: (pattern) =>
        new Promise<void>((resolveWait) => {
          const check = () => {
            if (!pattern.test(log)) return false;
            child.stdout!.off('data', check);
            child.stderr!.off('data', check);
            resolveWait();
            return true;
          };
          if (!check()) {
            child.stdout!.on('data', check);
            child.stderr!.on('data', check);
          }
        }),
      stop,
    };
  } catch (e) {
    await stop();
    throw new Error(`${e instanceof Error ? e.message : String(e)}\n--- app output ---\n${output()}`);
  }
}

export async function launchApp(options: LaunchOptions = {}): Promise<RunningApp> {
  const binary = options.binary ?? APP_BINARY;
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build the project first (scripts/build)`);
  const root = options.keep ?? mkdtempSync(join(tmpdir(), 'nolvara-e2e-'));
  mkdirSync(root, { recursive: true });
  const folder: LaunchFolder = {
    root,
    dataHome: options.dataHome ?? join(root, 'data'),
    answersFile: join(root, 'dialog-answers'),
    openedLog: join(root, 'opened'),
    bin: join(root, 'bin'),
  };
  const removeFolder = () => {
    if (!options.keep) rmSync(root, { recursive: true, force: true });
  };

  let program: Program;
  try {
    program = await startProgram(binary, folder, options);
  } catch (e) {
    removeFolder();
    throw e;
  }

  const invoke = (name: string, args: Record<string, unknown> = {}) =>
    program.page.evaluate(
      async ([n, a]) => {
        const host = (globalThis as unknown as { nolvaraHost: { invoke(n: string, a: unknown): Promise<unknown> } })
          .nolvaraHost;
        try {
          return { ok: true as const, value: await host.invoke(n, a) };
        } catch (e) {
          return { ok: false as const, failure: typeof e === 'string' ? e : String(e) };
        }
      },
      [name, args] as const,
    );

  return {
    get page() {
      return program.page;
    },
    get browser() {
      return program.browser;
    },
    get process() {
      return program.process;
    },
    get launchedAt() {
      return program.launchedAt;
    },
    root,
    dataHome: folder.dataHome,
    answersFile: folder.answersFile,
    answerDialogs: (...lines) => appendFileSync(folder.answersFile, lines.map((l) => `${l}\n`).join('')),
    opened: () =>
      existsSync(folder.openedLog) ? readFileSync(folder.openedLog, 'utf8').split('\n').filter(Boolean) : [],
    invoke,
    call: async <T>(name: string, args: Record<string, unknown> = {}) => {
      const answer = await invoke(name, args);
      if (!answer.ok) throw new Error(`${name} failed: ${answer.failure}`);
      return answer.value as T;
    },
    folder: (name) => {
      const dir = join(root, name);
      mkdirSync(dir, { recursive: true });
      return dir;
    },
    output: () => program.output(),
    waitForOutput: (pattern) => program.waitForOutput(pattern),
    restart: async () => {
      await program.stop();
      program = await startProgram(binary, folder, options);
    },
    close: async () => {
      await program.stop();
      removeFolder();
    },
  };
}
