import { describe, expect, it, vi } from 'vitest';
import { BULK_ANSWER_URL, createDesktopHost, desktopShellPresent, type HostChannelObject } from './desktop-host';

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
    const bulk = new Map([['big', '[{"path":"Дела/а.md","text":"🌅\\u2028","hash":null}]']]);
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
      { name: 'load', kind: 2, payload: 'big', expected: { value: [{ path: 'Дела/а.md', text: '🌅\u2028', hash: null }] } },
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
    expect(requested.sort()).toEqual([BULK_ANSWER_URL + 'big', BULK_ANSWER_URL + 'collected-already']);
  });

  it('settles answers in the order the host gave them, while a large one is still being read', async () => {
    const channel = fakeChannel();
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    const host = createDesktopHost(channel.bridge, async () => {
      await slow;
      return '[1,2,3]';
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
    expect(settledOrder).toEqual(['history [1,2,3]', 'show path']);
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
