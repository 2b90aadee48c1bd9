import { describe, expect, it, vi } from 'vitest';
import { BULK_ANSWER_URL, createDesktopHost, desktopShellPresent, joinSplitAnswer, readSplitAnswer, type HostChannelObject } from './desktop-host';

// A stand-in for the window's "host" object: records calls, lets the test answer them.
function fakeChannel() {
  const answered: ((callId: number, kind: number, payload: string) => void)[] = [];
  const changes: ((payload: string) => void)[] = [];
  const calls: { callId: number; name: string; args: unknown }[] = [];
  const bridge: HostChannelObject = {
    invoke: (callId, name, argsJson) => void calls.push({ callId, name, args: JSON.parse(argsJson) }),
    answered: { connect: (cb) => void answered.push(cb) },
    journalChange: { connect: (cb) => void changes.push(cb) },
  };
  return {
    bridge,
    calls,
    answer: (callId: number, kind: number, payload: string) => answered.forEach((cb) => cb(callId, kind, payload)),
    change: (payload: string) => changes.forEach((cb) => cb(payload)),
  };
}

const settle = (p: Promise<unknown>) => p.then((value) => ({ value }), (failure) => ({ failure }));

describe('desktop host transport', () => {
  it('matches answers to calls by id, whatever their order, and keeps failure texts unchanged', async () => {
    const channel = fakeChannel();
    const requested: string[] = [];
    const bulk = new Map([
      // The split form; ranges count UTF-16 code units, so 🌅 counts two.
      ['split/0', '[5,{"path":"0,3","text":"3,5"}]'],
      ['split/1', 'а🌅\u2028б'],
      // An answer the host could not split: its JSON text after a space, the strings ignored.
      ['whole/0', ' [{"path":"Дела/а.md","text":"🌅\\u2028","hash":null}]'],
      ['whole/1', 'ignored'],
      ['half/1', '']
    ]);
    const host = createDesktopHost(channel.bridge, async (url) => {
      requested.push(url);
      const text = bulk.get(url.slice(BULK_ANSWER_URL.length));
      bulk.delete(url.slice(BULK_ANSWER_URL.length));
      if (text === undefined) throw 404;
      return text;
    });
    expect(host.present).toBe(true);

    const cases: { name: string; kind: number; payload: string; expected: object }[] = [
      { name: 'choose', kind: 0, payload: 'null', expected: { value: null } },
      { name: 'write', kind: 1, payload: 'conflict Дела/а.md', expected: { failure: 'conflict Дела/а.md' } },
      { name: 'load', kind: 2, payload: 'whole', expected: { value: [{ path: 'Дела/а.md', text: '🌅\u2028', hash: null }] } },
      { name: 'choose', kind: 2, payload: 'split', expected: { value: { path: 'а🌅', text: '\u2028б' } } },
      { name: 'history', kind: 2, payload: 'half', expected: { failure: 'The answer to history could not be collected from the host' } },
      { name: 'changed', kind: 2, payload: 'collected-already', expected: { failure: 'The answer to changed could not be collected from the host' } },
      { name: 'pick', kind: 0, payload: '["a.md","x"]', expected: { value: ['a.md', 'x'] } },
      { name: 'link', kind: 0, payload: '{broken', expected: { failure: 'The answer to link is not valid JSON' } },
    ];
    const pending = cases.map((c) => settle(host.invoke(c.name, { token: 't', n: c.name })));
    expect(channel.calls.map((c) => c.name)).toEqual(cases.map((c) => c.name));
    expect(channel.calls[0].args).toEqual({ token: 't', n: 'choose' });
    // Answer in reverse order; an answer for an unknown or already answered id changes nothing.
    for (let i = cases.length - 1; i >= 0; i--) channel.answer(channel.calls[i].callId, cases[i].kind, cases[i].payload);
    channel.answer(channel.calls[0].callId, 1, 'late duplicate');
    channel.answer(9999, 0, '1');
    const outcomes = await Promise.all(pending);
    outcomes.forEach((outcome, i) => expect(outcome, cases[i].name).toEqual(cases[i].expected));
    const parts = ['whole', 'split', 'half', 'collected-already'].flatMap((id) => [`${id}/0`, `${id}/1`]);
    expect(requested.sort()).toEqual(parts.sort().map((part) => BULK_ANSWER_URL + part));
  });

  it('settles answers in the order the host gave them, while a large one is still being read', async () => {
    const channel = fakeChannel();
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    const host = createDesktopHost(channel.bridge, async (url) => {
      await slow;
      return url.endsWith('/0') ? '[3,["0,1","1,2","2,3"]]' : '123';
    });
    const settledOrder: string[] = [];
    const history = host.invoke('history', {}).then((v) => settledOrder.push(`history ${JSON.stringify(v)}`));
    const show = host.invoke('show', {}).catch((f) => settledOrder.push(`show ${f}`));
    channel.answer(channel.calls[0].callId, 2, 'big');
    channel.answer(channel.calls[1].callId, 1, 'path');
    await new Promise((r) => setTimeout(r, 0));
    expect(settledOrder).toEqual([]);
    release();
    await Promise.all([history, show]);
    expect(settledOrder).toEqual(['history ["1","2","3"]', 'show path']);
  });

  it('never takes an answer meant for the page before a reload', async () => {
    const channel = fakeChannel();
    const before = createDesktopHost(channel.bridge, async () => '');
    void before.invoke('write', {});
    const after = createDesktopHost(channel.bridge, async () => '');
    const call = settle(after.invoke('load', {}));
    const [stale, current] = channel.calls;
    expect(current.callId).not.toBe(stale.callId);
    channel.answer(stale.callId, 0, '"meant for the old page"');
    channel.answer(current.callId, 0, '"mine"');
    expect(await call).toEqual({ value: 'mine' });
  });

  it('passes journal-change to every listener until it unsubscribes, and drops malformed payloads', () => {
    const channel = fakeChannel();
    const host = createDesktopHost(channel.bridge, async () => '');
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = host.listen('journal-change', (p) => first.push(p));
    host.listen('journal-change', () => {
      throw new Error('a failing listener does not stop the others');
    });
    host.listen('journal-change', (p) => second.push(p));
    channel.change('["tok",["Дела/а.md"]]');
    channel.change('not json');
    channel.change('["tok"]');
    channel.change('[1,[]]');
    stopFirst();
    channel.change('["tok",[]]');
    expect(first).toEqual([['tok', ['Дела/а.md']]]);
    expect(second).toEqual([['tok', ['Дела/а.md']], ['tok', []]]);
    expect(logged).toHaveBeenCalledTimes(2);
    logged.mockRestore();
  });

  it('is present only where the window injected its channel', () => {
    expect(desktopShellPresent({})).toBe(false);
    expect(desktopShellPresent({ qt: {} })).toBe(false);
    expect(desktopShellPresent({ qt: { webChannelTransport: {} } })).toBe(false);
    expect(desktopShellPresent({ qt: { webChannelTransport: {} }, QWebChannel: class {} as never })).toBe(true);
  });
});

// The host's split form, made here from a value the way the host makes it from JSON text.
function splitForm(value: unknown): { skeleton: string; strings: string } {
  let strings = '';
  const outline = (v: unknown): unknown => {
    if (typeof v === 'string') {
      const start = strings.length;
      strings += v;
      return `${start},${strings.length}`;
    }
    if (Array.isArray(v)) return v.map(outline);
    if (v !== null && typeof v === 'object') return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, outline(x)]));
    return v;
  };
  const body = outline(value);
  return { skeleton: JSON.stringify([strings.length, body]), strings };
}

describe('split answers', () => {
  const everyPlane = Array.from({ length: 17 }, (_, plane) =>
    [0x0001, 0x8123, 0xfffd].map((low) => String.fromCodePoint(plane * 0x10000 + low)).join(''),
  ).join('') + '\ud7ff\ue000\uffff';
  const awkward = ['', 'я'.repeat(1_000_000) + '🌅', everyPlane, '\u2028\u2029', '"quoted" \\ back\\slash \\"', '\0\n\t'];

  it('rebuilds every answer shape with its texts exactly', () => {
    const records = awkward.map((text, i) => ({ path: `Дела/${i} 🌄.md`, text, hash: i % 2 ? null : 'ab'.repeat(32) }));
    const answers: unknown[] = [
      records,
      { path: '/home/я', files: records, token: 't' },
      ['заметка.md', everyPlane],
      [],
      { n: [0, -1.5, true, null], nested: [[{ deep: 'er' }]] },
      'a lone string',
    ];
    for (const answer of answers) {
      const { skeleton, strings } = splitForm(answer);
      expect(joinSplitAnswer(skeleton, strings)).toEqual(answer);
    }
    // A member named __proto__ is a member like any other.
    const odd = joinSplitAnswer('[1,{"__proto__":"0,1"}]', 'x') as Record<string, unknown>;
    expect(Object.getOwnPropertyDescriptor(odd, '__proto__')?.value).toBe('x');
  });

  it('refuses a skeleton that does not fit its strings', () => {
    const broken: [skeleton: string, strings: string][] = [
      ['[4,"0,4"]', 'abc'],
      ['[3,"0,4"]', 'abc'],
      ['[3,"2,1"]', 'abc'],
      ['[3,"3"]', 'abc'],
      ['[3,",3"]', 'abc'],
      ['[3,"a,b"]', 'abc'],
      ['[3,"0,"]', 'abc'],
      ['[3,"0,1,"]', 'abc'],
      ['[3,"0,1 "]', 'abc'],
      ['[3,"-1,2"]', 'abc'],
      ['{"0":3}', 'abc'],
      ['[3]', 'abc'],
      ['[3,"0,3"', 'abc'],
    ];
    for (const [skeleton, strings] of broken) expect(() => joinSplitAnswer(skeleton, strings), skeleton).toThrow();
  });
});

describe('headers-first answers', () => {
  // Three records: two cut after their header (their bodies in chunks 0 and 1), one whole.
  // Strings and chunks count UTF-16 code units, so 🌅 counts two.
  const header = '---\nnolvara: 1\n---\n';
  const heads = 'Дела/а.md' + header + 'Дела/в.md' + header + 'Дни/б.md' + 'целиком 🌅';
  const files = [{ path: 9, text: -29 }, { path: 37, text: -57 }, { path: 64, text: 74 }];
  const skeleton = JSON.stringify([heads.length, { files }, [2, 6], [2, 8]]);
  const chunks = ['аб', 'тело🌅'];

  it('gives the headers at once and each cut text\'s rest once the chunks are read', async () => {
    const channel = fakeChannel();
    const laterCalls: { name: string; folders: string[] }[] = [];
    channel.bridge.invokeLater = (callId, name, argsJson, folders) => {
      laterCalls.push({ name, folders });
      channel.calls.push({ callId, name, args: JSON.parse(argsJson) });
    };
    const parts = new Map([['h/0', skeleton], ['h/1', heads], ['h/2', chunks[0]], ['h/3', chunks[1]]]);
    const requested: string[] = [];
    const host = createDesktopHost(channel.bridge, async (url) => {
      requested.push(url.slice(BULK_ANSWER_URL.length));
      return parts.get(url.slice(BULK_ANSWER_URL.length)) ?? Promise.reject(404);
    });
    const pending = host.invokeHeadersFirst!<{ files: { path: string; text: string }[] }>('load', { token: 't' }, ['Дела']);
    expect(laterCalls).toEqual([{ name: 'load', folders: ['Дела'] }]);
    channel.answer(channel.calls[0].callId, 3, 'h');
    const staged = await pending;
    expect(staged.value.files).toEqual([
      { path: 'Дела/а.md', text: header },
      { path: 'Дела/в.md', text: header },
      { path: 'Дни/б.md', text: 'целиком 🌅' },
    ]);
    expect([...staged.later]).toEqual(staged.value.files.slice(0, 2));
    const rest = await staged.rest!;
    expect(staged.value.files.map((f) => rest.get(f))).toEqual(['аб', 'тело🌅', undefined]);
    expect(requested).toEqual(expect.arrayContaining(['h/0', 'h/1', 'h/2', 'h/3']));
    // The skeleton and headers first, the chunks after them in order.
    expect(requested.slice(2)).toEqual(['h/2', 'h/3']);
  });

  it('refuses a skeleton whose numbers do not fit its texts', () => {
    const broken: [string, string][] = [
      [JSON.stringify([3, [3], [], []]), 'abcd'], // length differs
      [JSON.stringify([4, [3, 2], [], []]), 'abcd'], // going backwards
      [JSON.stringify([4, [3, 5], [], []]), 'abcd'], // past the end
      [JSON.stringify([4, { a: -4 }, [2], []]), 'abcd'], // a cut text without its body end
      [JSON.stringify([4, { a: -4 }, [2], [3]]), 'abcd'], // a body beyond its chunk
      [JSON.stringify([4, ['0,4'], [], []]), 'abcd'], // a range as text in this form
      [JSON.stringify([4, [-4], [2], [1]]), 'abcd'], // a cut text that is not a member of a record
      [JSON.stringify([4, [2], [], []]), 'abcd'], // strings left over
      ['[4,{"__proto__":4},[],[]]', 'abcd'],
    ];
    for (const [sk, strings] of broken) expect(() => readSplitAnswer(sk, strings), sk).toThrow();
    expect(readSplitAnswer(JSON.stringify([4, { a: -3, b: 4 }, [1, 2], [1]]), 'abcd')).toMatchObject({
      value: { a: 'ab', b: 'cd' },
      cuts: [{ key: 'a', chunk: 0, start: 0, end: 1 }],
    });
  });
});
