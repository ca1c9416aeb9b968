// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PersistStore } from './persistStore';
import { ACCESS_TOKEN_KEY, USER_KEY } from './keys';
import { setBridgeForTests, type CommandArgs } from '../shell/bridge';
import { openKeyValueStore } from '../shell/store';

/** A shell that keeps "session.json" in a map and answers the store commands. */
class FakeShell {
  file = new Map<string, string>();
  closed: number[] = [];
  commands: string[] = [];
  saves = 0;
  stale = false;
  loadDelayMs = 0;
  loadError: string | null = null;
  writeError: string | null = null;
  keptAs: string | null = null;

  async invoke(cmd: string, args: CommandArgs = {}): Promise<unknown> {
    this.commands.push(cmd);
    const key = args.key as string;
    if (cmd === 'plugin:store|load') {
      if (this.loadDelayMs) await new Promise((r) => setTimeout(r, this.loadDelayMs));
      if (this.loadError) throw this.loadError;
      return 7;
    }
    if (cmd === 'plugin:resources|close') {
      this.closed.push(args.rid as number);
      return null;
    }
    if (this.stale) throw `resource id ${args.rid} is invalid`;
    switch (cmd) {
      case 'plugin:store|get':
        return this.file.has(key) ? [this.file.get(key), true] : [null, false];
      case 'plugin:store|set':
        if (this.writeError) throw this.writeError;
        this.file.set(key, args.value as string);
        return null;
      case 'plugin:store|delete':
        return this.file.delete(key);
      case 'plugin:store|save':
        this.saves++;
        return null;
      case 'plugin:store|damaged':
        return this.keptAs === null ? null : { keptAs: this.keptAs };
    }
    throw `unknown command ${cmd}`;
  }
  transformCallback() {
    return 1;
  }
}

let shell: FakeShell;
const make = (devLocal = false) => new PersistStore({ open: () => openKeyValueStore(), devLocal });

beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell();
  setBridgeForTests(shell);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  setBridgeForTests(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('PersistStore with the shell store', () => {
  it('tells the user once when the shell set a damaged file aside, and says nothing otherwise', async () => {
    for (const keptAs of ['session.json.corrupt', null]) {
      shell = new FakeShell();
      shell.keptAs = keptAs;
      setBridgeForTests(shell);
      const toasts: unknown[] = [];
      const onToast = (e: Event) => toasts.push((e as CustomEvent).detail);
      window.addEventListener('veko:toast', onToast);
      const store = make();
      await store.read(USER_KEY);
      await store.read(USER_KEY);
      await vi.waitFor(() => expect(shell.commands).toContain('plugin:store|damaged'));
      await Promise.resolve();
      window.removeEventListener('veko:toast', onToast);
      if (keptAs)
        expect(toasts).toEqual([{ kind: 'warn', message: expect.stringContaining('session.json.corrupt') }]);
      else expect(toasts).toEqual([]);
    }
  });

  it('keeps the session in the file, mirrors only non-sensitive keys, and opens once', async () => {
    const store = make();
    const outcomes = await Promise.all([store.write(ACCESS_TOKEN_KEY, 'at'), store.write(USER_KEY, '{"id":"u"}')]);
    expect(outcomes).toEqual(['store', 'store']);
    expect(shell.commands.filter((c) => c === 'plugin:store|load')).toHaveLength(1);
    expect(shell.saves).toBe(2);
    expect(shell.file.get(ACCESS_TOKEN_KEY)).toBe('at');
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
    expect(localStorage.getItem(USER_KEY)).toBe('{"id":"u"}');
    expect(await store.read(ACCESS_TOKEN_KEY)).toBe('at');
    expect(console.info).toHaveBeenCalledWith(expect.stringContaining('[PersistStore]'));
  });

  it('does not fall back to local storage for a key the file lacks, except tokens in development-local mode', async () => {
    localStorage.setItem(USER_KEY, '{"id":"old"}');
    localStorage.setItem(ACCESS_TOKEN_KEY, 'ls-token');
    const release = make();
    expect(await release.read(USER_KEY)).toBeNull();
    expect(await release.read(ACCESS_TOKEN_KEY)).toBeNull();
    const dev = make(true);
    expect(await dev.read(ACCESS_TOKEN_KEY)).toBe('ls-token');
    expect(await dev.read(USER_KEY)).toBeNull();
  });

  it('removing a sensitive key also clears local storage in a release build', async () => {
    shell.file.set(ACCESS_TOKEN_KEY, 'at');
    localStorage.setItem(ACCESS_TOKEN_KEY, 'leftover');
    await make().remove(ACCESS_TOKEN_KEY);
    expect(shell.file.has(ACCESS_TOKEN_KEY)).toBe(false);
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
  });

  it('treats a stale handle as no store, and passes other failures on', async () => {
    const store = make();
    await store.write(ACCESS_TOKEN_KEY, 'in-file');
    shell.stale = true;
    expect(await store.write(ACCESS_TOKEN_KEY, 'in-memory')).toBe('memory');
    expect(await store.read(ACCESS_TOKEN_KEY)).toBe('in-memory');
    await expect(store.remove(ACCESS_TOKEN_KEY)).resolves.toBeUndefined();
    expect(await store.read(ACCESS_TOKEN_KEY)).toBeNull();

    shell = new FakeShell();
    shell.writeError = 'disk full';
    setBridgeForTests(shell);
    await expect(make().write(USER_KEY, 'x')).rejects.toThrow('disk full');
  });
});

describe('PersistStore fallbacks', () => {
  it('uses the fallbacks for the whole run when the store answers after 3.5 s, and closes the late handle', async () => {
    vi.useFakeTimers();
    shell.loadDelayMs = 3500;
    const store = make();
    const written = store.write(ACCESS_TOKEN_KEY, 'at');
    await vi.advanceTimersByTimeAsync(3000);
    expect(await written).toBe('memory');
    expect(console.warn).toHaveBeenCalledWith(expect.stringMatching(/\[PersistStore\].*timed out/));
    await vi.advanceTimersByTimeAsync(600);
    expect(shell.closed).toEqual([7]);
    expect(await store.read(ACCESS_TOKEN_KEY)).toBe('at');
    expect(shell.file.size).toBe(0);
  });

  it.each([
    ['outside the shell', () => setBridgeForTests(null)],
    ['when loading fails', () => (shell.loadError = 'cannot open session.json')],
  ])('%s: tokens live in memory in a release build and in local storage in development-local mode', async (_l, arrange) => {
    arrange();
    const release = make();
    await release.write(ACCESS_TOKEN_KEY, 'at');
    await release.write(USER_KEY, '{"id":"u"}');
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
    expect(await release.read(ACCESS_TOKEN_KEY)).toBe('at');
    // After a restart only the user record is left.
    const restarted = make();
    expect(await restarted.read(ACCESS_TOKEN_KEY)).toBeNull();
    expect(await restarted.read(USER_KEY)).toBe('{"id":"u"}');

    await make(true).write(ACCESS_TOKEN_KEY, 'dev-at');
    expect(await make(true).read(ACCESS_TOKEN_KEY)).toBe('dev-at');
  });
});
