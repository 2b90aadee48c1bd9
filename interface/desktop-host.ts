// The desktop shell's transport: the web channel object "host" that the window injects into
// the page, plus a request to the program's own scheme for answers too large for the channel.
// Nothing but this module knows how the page reaches the host.

import { setHost, whole, type HeadersFirst, type Host, type JournalChangePayload } from './bridge';

// What the window registers on the web channel as "host".
export interface ChannelSignal<A extends unknown[]> {
  connect(callback: (...args: A) => void): void;
}
export interface HostChannelObject {
  invoke(callId: number, name: string, argsJson: string): void;
  // The same, but a large answer sends the bodies of the file records in these folders after
  // every header (answer kind 3). Missing in an older window.
  invokeLater?(callId: number, name: string, argsJson: string, laterFolders: string[]): void;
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
  // As Bulk, but the strings hold only the headers of some records' texts; their bodies follow
  // in parts 2, 3, ... (see readSplitAnswer).
  HeadersFirst = 3,
}

// A record text that came cut after its header: the rest is in body chunk `chunk`, at start..end.
export interface Cut {
  holder: Record<string, unknown>;
  key: string;
  chunk: number;
  start: number;
  end: number;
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

// The same for an answer whose record bodies come later (split_json.hpp): its skeleton is
// [length of strings, answer, [length of each body chunk], [end of each body]], and every string
// value in the answer is one number, the end of its range in the strings (it starts where the one
// before ended); a negative one, -(end + 1), is a text cut after its header, whose body follows
// the body before it in the chunks (taken one after another) and ends at the next body end. Such
// texts come back as their header alone; `cuts` says where the rest of each is.
export function readSplitAnswer(skeleton: string, strings: string): { value: unknown; cuts: Cut[]; chunks: number[] } {
  const outline: unknown = JSON.parse(skeleton);
  if (!Array.isArray(outline) || outline.length !== 4 || outline[0] !== strings.length)
    throw new Error('the strings of a split answer are not the ones its skeleton names');
  const [, , chunks, bodyEnds] = outline as [number, unknown, unknown, unknown];
  const counts = (list: unknown): list is number[] => Array.isArray(list) && list.every((n) => Number.isInteger(n) && n >= 0);
  if (!counts(chunks) || !counts(bodyEnds)) throw new Error('the body chunks of a split answer are broken');
  const broken = () => new Error('a range of a split answer is broken');
  const cuts: Cut[] = [];
  let at = 0;
  // The body ranges, chunk by chunk: the current chunk, where it starts and ends overall.
  let bodyAt = 0;
  let chunk = 0;
  let chunkStart = 0;
  let chunkEnd = chunks.length > 0 ? chunks[0] : 0;
  const range = (n: number, holder: Record<string, unknown> | unknown[], key: string | number): string => {
    const end = n < 0 ? -n - 1 : n;
    if (end < at || end > strings.length) throw broken();
    const text = strings.slice(at, end);
    at = end;
    if (n < 0) {
      const bodyEnd = bodyEnds[cuts.length];
      if (Array.isArray(holder) || bodyEnd === undefined || bodyEnd <= bodyAt) throw broken();
      while (bodyAt >= chunkEnd && chunk + 1 < chunks.length) {
        chunkStart = chunkEnd;
        chunkEnd += chunks[++chunk];
      }
      if (bodyEnd > chunkEnd) throw broken();
      cuts.push({ holder, key: key as string, chunk, start: bodyAt - chunkStart, end: bodyEnd - chunkStart });
      bodyAt = bodyEnd;
    }
    return text;
  };
  const restore = (value: unknown, holder: Record<string, unknown> | unknown[], key: string | number): unknown => {
    if (typeof value === 'number') return range(value, holder, key);
    if (typeof value === 'string') throw broken();
    if (Array.isArray(value)) {
      for (let i = 0; i < value.length; i++) value[i] = restore(value[i], value, i);
    } else if (value !== null && typeof value === 'object') {
      const object = value as Record<string, unknown>;
      for (const k in object) {
        if (k === '__proto__') throw broken();
        object[k] = restore(object[k], object, k);
      }
    }
    return value;
  };
  const value = restore(outline[1], outline, 1);
  if (at !== strings.length || cuts.length !== bodyEnds.length) throw broken();
  return { value, cuts, chunks };
}

// The steps of an opening, which the window benchmarks read as "nolvara:<step>"; each mark
// replaces the one before, so they do not pile up over a long session.
export function markStep(step: string): void {
  performance.clearMarks(`nolvara:${step}`);
  performance.mark(`nolvara:${step}`);
}

// Only the desktop window injects the channel transport and qwebchannel.js.
export function desktopShellPresent(scope: ChannelGlobals = globalThis as ChannelGlobals): boolean {
  return scope.qt?.webChannelTransport !== undefined && typeof scope.QWebChannel === 'function';
}

export function createDesktopHost(bridge: HostChannelObject, readText: ReadText): Host {
  // Ids start at a random point, so that an answer still in flight when the page was loaded
  // again can never be taken for the answer to one of the new page's calls.
  let nextCallId = 1 + Math.floor(Math.random() * 2 ** 30);
  const calls = new Map<
    number,
    { name: string; headersFirst?: boolean; resolve: (v: unknown) => void; reject: (text: string) => void }
  >();
  const listeners = new Set<(payload: JournalChangePayload) => void>();

  const collect = async (
    name: string,
    id: string,
    join: (skeleton: string, strings: string) => unknown = (skeleton, strings) =>
      skeleton.startsWith(' ') ? JSON.parse(skeleton) : joinSplitAnswer(skeleton, strings),
  ): Promise<unknown> => {
    let skeleton: string, strings: string;
    try {
      // Both parts at once: the host writes the skeleton while the strings are coming.
      [skeleton, strings] = await Promise.all([0, 1].map((part) => readText(`${BULK_ANSWER_URL}${id}/${part}`)));
    } catch {
      throw `The answer to ${name} could not be collected from the host`;
    }
    try {
      return join(skeleton, strings);
    } catch {
      throw `The answer to ${name} is not valid JSON`;
    }
  };

  // A headers-first answer: the skeleton and the headers now, the body chunks afterwards (so
  // that they do not share the transfer with the headers).
  const collectHeadersFirst = async (name: string, id: string): Promise<HeadersFirst> => {
    markStep('answered');
    const split = await collect(name, id, (skeleton, strings) => {
      if (skeleton.startsWith(' ')) return { value: JSON.parse(skeleton), cuts: [], chunks: [] };
      return readSplitAnswer(skeleton, strings);
    });
    const { value, cuts, chunks } = split as ReturnType<typeof readSplitAnswer>;
    markStep('headers');
    if (cuts.length === 0) return whole(value);
    const rest = (async () => {
      // All at once: by now the host has them complete, and each request has a fixed cost of
      // its own that one after another would add up.
      const texts = await Promise.all(
        chunks.map(async (length, i) => {
          let text: string;
          try {
            text = await readText(`${BULK_ANSWER_URL}${id}/${2 + i}`);
          } catch {
            throw `The answer to ${name} could not be collected from the host`;
          }
          if (text.length !== length) throw `The answer to ${name} is not valid JSON`;
          return text;
        }),
      );
      const tails = new Map<object, string>();
      for (const cut of cuts) tails.set(cut.holder, texts[cut.chunk].slice(cut.start, cut.end));
      markStep('bodies');
      return tails;
    })();
    // A reader that dropped the answer (a newer read came first) never waits for its rest.
    rest.catch(() => {});
    return { value, later: new Set(cuts.map((cut) => cut.holder)), rest };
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
    } else if (kind === AnswerKind.HeadersFirst && call.headersFirst) {
      outcome = collectHeadersFirst(call.name, payload);
    } else {
      try {
        outcome = Promise.resolve(JSON.parse(payload));
      } catch {
        outcome = Promise.reject(`The answer to ${call.name} is not valid JSON`);
      }
      // What invokeHeadersFirst expects of an answer that came whole.
      if (call.headersFirst) outcome = outcome.then(whole);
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

  const send = <T>(
    name: string,
    args: Record<string, unknown>,
    post: (callId: number, argsJson: string) => void,
    headersFirst: boolean,
  ): Promise<T> => {
    // The window benchmarks time an opening from here.
    if (name === 'choose') markStep('choose');
    return new Promise<T>((resolve, reject) => {
      let argsJson: string;
      try {
        argsJson = JSON.stringify(args ?? {});
      } catch {
        reject(`The arguments of ${name} cannot be sent to the host`);
        return;
      }
      const callId = nextCallId++;
      calls.set(callId, { name, headersFirst, resolve: resolve as (v: unknown) => void, reject });
      post(callId, argsJson);
    });
  };

  return {
    present: true,
    invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
      return send<T>(name, args, (callId, argsJson) => bridge.invoke(callId, name, argsJson), false);
    },
    invokeHeadersFirst<T>(name: string, args: Record<string, unknown>, laterFolders: readonly string[]): Promise<HeadersFirst<T>> {
      if (!bridge.invokeLater) return this.invoke<T>(name, args).then(whole);
      return send<HeadersFirst<T>>(name, args, (callId, argsJson) => bridge.invokeLater!(callId, name, argsJson, [...laterFolders]), true);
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
      markStep('connected');
      const desktop = createDesktopHost(bridge, readTextByRequest);
      setHost(desktop);
      // The same host for the end-to-end tests and benchmarks, which drive the page from outside.
      scope.nolvaraHost = desktop;
      resolve(true);
    });
  });
  return connecting;
}
