// The desktop shell's transport: the web channel object "host" that the window injects into
// the page, plus a request to the program's own scheme for answers too large for the channel.
// Nothing but this module knows how the page reaches the host.

import { setHost, type Host, type JournalChangePayload } from './bridge';

// What the window registers on the web channel as "host".
export interface ChannelSignal<A extends unknown[]> {
  connect(callback: (...args: A) => void): void;
}
export interface HostChannelObject {
  invoke(callId: number, name: string, argsJson: string): void;
  answered: ChannelSignal<[callId: number, kind: number, payload: string]>;
  journalChange: ChannelSignal<[payloadJson: string]>;
}

// Reads the UTF-8 text at an address of the program's own scheme. The web engine's fetch()
// refuses custom schemes, XMLHttpRequest serves them; a failure rejects with the status.
export type ReadText = (url: string) => Promise<string>;

export function readTextByRequest(url: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    // 'text' decodes while the bytes arrive; an ArrayBuffer and TextDecoder afterwards is slower.
    request.responseType = 'text';
    request.onload = () => (request.status === 200 ? resolve(request.responseText) : reject(request.status));
    request.onerror = () => reject(0);
    request.send();
  });
}

interface ChannelGlobals {
  qt?: { webChannelTransport?: unknown };
  QWebChannel?: new (transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) => unknown;
  nolvaraHost?: Host;
}

// Large answers wait under a one-shot id at this address (the only place connect-src allows),
// each of their parts at <id>/<part number>.
export const BULK_ANSWER_URL = 'nolvara://bridge/answer/';

const enum AnswerKind {
  Result = 0,
  Failure = 1,
  // Part 0 is the skeleton, part 1 the strings (see joinSplitAnswer); a part 0 that begins
  // with a space is the whole answer's JSON text instead.
  Bulk = 2,
}

// The split form of a large answer: the host moved every string value, unescaped, into one
// text, so that the page parses only a small skeleton and cuts the texts out of that one
// decoded string (80 MB of JSON cost a JSON.parse of several hundred ms). The skeleton is
// [length of strings, answer] with every string value in the answer written "start,end", a
// range of strings in UTF-16 code units. Throws when the two do not fit together.
export function joinSplitAnswer(skeleton: string, strings: string): unknown {
  const outline: unknown = JSON.parse(skeleton);
  if (!Array.isArray(outline) || outline.length !== 2 || outline[0] !== strings.length)
    throw new Error('the strings of a split answer are not the ones its skeleton names');
  const broken = () => new Error('a range of a split answer is broken');
  // "start,end" in decimal digits, read without making more strings (there is one per text).
  const range = (value: string): string => {
    let start = 0;
    let end = 0;
    let i = 0;
    let c = value.charCodeAt(0);
    if (!(c >= 48 && c <= 57)) throw broken();
    for (; c >= 48 && c <= 57; c = value.charCodeAt(++i)) start = start * 10 + c - 48;
    if (c !== 44) throw broken();
    c = value.charCodeAt(++i);
    if (!(c >= 48 && c <= 57)) throw broken();
    for (; c >= 48 && c <= 57; c = value.charCodeAt(++i)) end = end * 10 + c - 48;
    if (i !== value.length || start > end || end > strings.length) throw broken();
    return strings.slice(start, end);
  };
  const restore = (value: unknown): unknown => {
    if (typeof value === 'string') return range(value);
    if (Array.isArray(value)) {
      for (let i = 0; i < value.length; i++) value[i] = restore(value[i]);
    } else if (value !== null && typeof value === 'object') {
      const object = value as Record<string, unknown>;
      for (const key of Object.keys(object)) object[key] = restore(object[key]);
    }
    return value;
  };
  return restore(outline[1]);
}

// Only the desktop window injects the channel transport and qwebchannel.js.
export function desktopShellPresent(scope: ChannelGlobals = globalThis as ChannelGlobals): boolean {
  return scope.qt?.webChannelTransport !== undefined && typeof scope.QWebChannel === 'function';
}

export function createDesktopHost(bridge: HostChannelObject, readText: ReadText): Host {
  // Ids start at a random point, so that an answer still in flight when the page was loaded
  // again can never be taken for the answer to one of the new page's calls.
  let nextCallId = 1 + Math.floor(Math.random() * 2 ** 30);
  const calls = new Map<number, { name: string; resolve: (v: unknown) => void; reject: (text: string) => void }>();
  const listeners = new Set<(payload: JournalChangePayload) => void>();

  const collect = async (name: string, id: string): Promise<unknown> => {
    let skeleton: string, strings: string;
    try {
      // Both parts at once: the host writes the skeleton while the strings are coming.
      [skeleton, strings] = await Promise.all([0, 1].map((part) => readText(`${BULK_ANSWER_URL}${id}/${part}`)));
    } catch {
      throw `The answer to ${name} could not be collected from the host`;
    }
    try {
      return skeleton.startsWith(' ') ? JSON.parse(skeleton) : joinSplitAnswer(skeleton, strings);
    } catch {
      throw `The answer to ${name} is not valid JSON`;
    }
  };

  // Answers settle in the order the host gave them, also when an earlier one is still being
  // collected: main-thread commands answer in the order they were sent.
  let lastSettled: Promise<void> = Promise.resolve();
  bridge.answered.connect((callId, kind, payload) => {
    const call = calls.get(callId);
    if (!call) return;
    calls.delete(callId);
    let outcome: Promise<unknown>;
    if (kind === AnswerKind.Failure) {
      outcome = Promise.reject(payload);
    } else if (kind === AnswerKind.Bulk) {
      outcome = collect(call.name, payload);
    } else {
      try {
        outcome = Promise.resolve(JSON.parse(payload));
      } catch {
        outcome = Promise.reject(`The answer to ${call.name} is not valid JSON`);
      }
    }
    outcome.catch(() => {}); // settled below, in turn
    lastSettled = lastSettled.then(() => outcome.then(call.resolve, call.reject));
  });

  bridge.journalChange.connect((payloadJson) => {
    let payload: unknown;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      return;
    }
    if (!Array.isArray(payload) || payload.length !== 2 || typeof payload[0] !== 'string' || !Array.isArray(payload[1]))
      return;
    for (const listener of [...listeners]) {
      try {
        listener(payload as JournalChangePayload);
      } catch (e) {
        console.error('journal-change listener failed', e);
      }
    }
  });

  return {
    present: true,
    invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
      return new Promise<T>((resolve, reject) => {
        let argsJson: string;
        try {
          argsJson = JSON.stringify(args ?? {});
        } catch {
          reject(`The arguments of ${name} cannot be sent to the host`);
          return;
        }
        const callId = nextCallId++;
        calls.set(callId, { name, resolve: resolve as (v: unknown) => void, reject });
        bridge.invoke(callId, name, argsJson);
      });
    },
    listen(event, callback) {
      if (event !== 'journal-change') return () => {};
      listeners.add(callback);
      return () => {
        listeners.delete(callback);
      };
    },
  };
}

let connecting: Promise<boolean> | undefined;
let objects: Record<string, unknown> = {};

// Every object the window put on its channel ("host", and "updater" and "process" of the
// update facility); empty until connectDesktopHost has resolved true, and in a plain browser.
export function channelObjects(): Record<string, unknown> {
  return objects;
}

// Connects the page to the desktop shell when it runs inside the window; resolves true once
// the host answers commands, false in a plain browser (the page then keeps the absent host).
export function connectDesktopHost(): Promise<boolean> {
  connecting ??= new Promise<boolean>((resolve) => {
    const scope = globalThis as ChannelGlobals;
    if (!desktopShellPresent(scope)) {
      resolve(false);
      return;
    }
    new scope.QWebChannel!(scope.qt!.webChannelTransport, (channel) => {
      const bridge = channel.objects.host as HostChannelObject | undefined;
      if (!bridge) {
        resolve(false);
        return;
      }
      objects = channel.objects;
      const desktop = createDesktopHost(bridge, readTextByRequest);
      setHost(desktop);
      // The same host for the end-to-end tests and benchmarks, which drive the page from outside.
      scope.nolvaraHost = desktop;
      resolve(true);
    });
  });
  return connecting;
}
