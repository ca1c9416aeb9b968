// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Announcement, AppConfigState, ForceUpdate } from '../appConfig/appConfigStore';
import { registerTexts } from '../i18n';
import { setBridgeForTests } from '../shell/bridge';
import { installUpdateTriggers, UpdateCardHost } from './register';
import { updateTexts } from './texts';
import { runUpdateAttempt, type AttemptDeps } from './updateAttempt';
import UpdateScreen from './UpdateScreen';
import { createUpdateStore, UpdateStore, type CheckResult, type ProgressEvent, type UpdateDeps } from './updateStore';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
registerTexts('update', updateTexts);

const found: CheckResult = { rid: 7, currentVersion: '1.0.30', version: '1.0.31', date: null, body: 'Faster charts', rawJson: {} };

/** A controllable shell: each download's progress is driven by the test. */
function fakeShell(over: Partial<UpdateDeps> = {}) {
  let emit: (e: ProgressEvent) => void = () => undefined;
  let finishDownload: (err?: Error) => void = () => undefined;
  const deps = {
    inShell: vi.fn(() => true),
    check: vi.fn(async (): Promise<CheckResult | null> => found),
    downloadAndInstall: vi.fn(
      (_rid: number, onEvent: (e: ProgressEvent) => void) =>
        new Promise<void>((resolve, reject) => {
          emit = onEvent;
          finishDownload = (err) => (err ? reject(err) : resolve());
        }),
    ),
    restart: vi.fn(async () => undefined),
    release: vi.fn(),
    report: vi.fn(),
    toast: vi.fn(),
    log: vi.fn(),
    ...over,
  };
  const store = createUpdateStore(deps);
  return { deps, store, emit: (e: ProgressEvent) => emit(e), finish: (err?: Error) => finishDownload(err) };
}

const flush = () => act(async () => undefined);

describe('checkForUpdates', () => {
  it.each([
    { name: 'a newer release', answer: async () => found, status: 'available', version: '1.0.31', notes: 'Faster charts', error: null, reported: false },
    { name: 'no release (also 204)', answer: async () => null, status: 'idle', version: null, notes: null, error: null, reported: false },
    {
      name: 'a network failure',
      answer: async () => Promise.reject(new Error('error sending request for url (https://api/updater/latest): refused')),
      status: 'idle', version: null, notes: null, error: 'error sending request for url (https://api/updater/latest): refused', reported: false,
    },
    {
      name: 'a manifest failure',
      answer: async () => Promise.reject('the `signature` field was not set on the updater response'),
      status: 'idle', version: null, notes: null, error: 'the `signature` field was not set on the updater response', reported: true,
    },
  ])('$name', async ({ answer, status, version, notes, error, reported }) => {
    const { store, deps } = fakeShell({ check: vi.fn(answer) });
    await store.getState().checkForUpdates();
    expect(store.getState()).toMatchObject({ status, availableVersion: version, error });
    if (notes !== null) expect(store.getState().releaseNotes).toBe(notes);
    expect(deps.report).toHaveBeenCalledTimes(reported ? 1 : 0);
    if (reported) expect(deps.report).toHaveBeenCalledWith(expect.anything(), 'check');
  });

  it.each(['timed out', 'Connection reset by peer', 'Failed to fetch', 'DNS lookup failed', 'ECONNREFUSED'])(
    'does not report the network failure "%s"',
    async (message) => {
      const { store, deps } = fakeShell({ check: vi.fn(async () => Promise.reject(new Error(message))) });
      await store.getState().checkForUpdates();
      expect(deps.report).not.toHaveBeenCalled();
      expect(store.getState().error).toBe(message);
    },
  );

  it('does nothing outside the shell, and ignores a check while one runs', async () => {
    const web = fakeShell({ inShell: vi.fn(() => false) });
    await web.store.getState().checkForUpdates();
    expect(web.deps.check).not.toHaveBeenCalled();
    expect(web.store.getState().status).toBe('idle');

    const { store, deps } = fakeShell();
    await Promise.all([store.getState().checkForUpdates(), store.getState().checkForUpdates()]);
    expect(deps.check).toHaveBeenCalledTimes(1);
  });

  it('lets a dismiss win over a check answer that arrives after it', async () => {
    let answer: (r: CheckResult) => void = () => undefined;
    const { store } = fakeShell({ check: vi.fn(() => new Promise<CheckResult>((r) => (answer = r))) });
    const pending = store.getState().checkForUpdates();
    store.getState().dismiss();
    answer(found);
    await pending;
    expect(store.getState()).toMatchObject({ status: 'idle', availableVersion: null, rid: null });
  });
});

describe('downloadAndInstall', () => {
  it('turns channel progress into whole percentages, then restarts once the command completes', async () => {
    const shell = fakeShell();
    await shell.store.getState().checkForUpdates();
    const run = shell.store.getState().downloadAndInstall();
    await flush();
    expect(shell.deps.downloadAndInstall).toHaveBeenCalledWith(7, expect.any(Function));
    expect(shell.store.getState()).toMatchObject({ status: 'downloading', downloadProgress: 0 });
    const seen: number[] = [];
    shell.emit({ event: 'Started', data: { contentLength: 1000 } });
    for (const chunk of [125, 500, 374]) {
      shell.emit({ event: 'Progress', data: { chunkLength: chunk } });
      seen.push(shell.store.getState().downloadProgress);
    }
    expect(seen).toEqual([13, 63, 100]);
    shell.emit({ event: 'Finished' });
    expect(shell.store.getState()).toMatchObject({ status: 'ready', downloadProgress: 100 });
    expect(shell.deps.restart).not.toHaveBeenCalled();
    shell.finish();
    await run;
    expect(shell.deps.restart).toHaveBeenCalledTimes(1);
  });

  it('keeps 0% when the size is not reported, until Finished', async () => {
    const shell = fakeShell();
    await shell.store.getState().checkForUpdates();
    const run = shell.store.getState().downloadAndInstall();
    await flush();
    shell.emit({ event: 'Started', data: {} });
    shell.emit({ event: 'Progress', data: { chunkLength: 4096 } });
    expect(shell.store.getState().downloadProgress).toBe(0);
    shell.emit({ event: 'Finished' });
    expect(shell.store.getState().downloadProgress).toBe(100);
    shell.finish();
    await run;
  });

  it('checks again without a handle, and stops when there is still no update', async () => {
    const shell = fakeShell({ check: vi.fn(async () => null) });
    await shell.store.getState().downloadAndInstall();
    expect(shell.deps.check).toHaveBeenCalledTimes(1);
    expect(shell.deps.downloadAndInstall).not.toHaveBeenCalled();
    expect(shell.store.getState().status).toBe('idle');
  });

  it('tells the user when the download or verification fails, and always reports it', async () => {
    const shell = fakeShell();
    await shell.store.getState().checkForUpdates();
    const run = shell.store.getState().downloadAndInstall();
    await flush();
    shell.emit({ event: 'Started', data: { contentLength: 10 } });
    shell.finish(new Error('signature verification failed: the downloaded file does not match its signature'));
    await run;
    expect(shell.store.getState()).toMatchObject({
      status: 'idle',
      error: 'signature verification failed: the downloaded file does not match its signature',
    });
    expect(shell.deps.report).toHaveBeenCalledWith(expect.any(Error), 'download_and_install');
    expect(shell.deps.toast).toHaveBeenCalledWith('Update failed: signature verification failed: the downloaded file does not match its signature');
    expect(shell.deps.restart).not.toHaveBeenCalled();
  });

  it('a dismiss during the download releases the handle (stopping it) and silences its failure', async () => {
    const shell = fakeShell();
    await shell.store.getState().checkForUpdates();
    const run = shell.store.getState().downloadAndInstall();
    await flush();
    shell.store.getState().dismiss();
    expect(shell.deps.release).toHaveBeenCalledWith(7);
    shell.finish(new Error('the download was cancelled'));
    await run;
    expect(shell.store.getState()).toMatchObject({ status: 'idle', error: null });
    expect(shell.deps.toast).not.toHaveBeenCalled();
  });
});

describe('the update attempt and the forced-update screen', () => {
  let root: Root;
  let host: HTMLDivElement;
  beforeEach(() => {
    host = document.createElement('div');
    document.body.appendChild(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    setBridgeForTests(undefined);
  });

  function config(over: Partial<AppConfigState>) {
    const state = { forceUpdate: null, announcement: null, dismissAnnouncement: vi.fn(), ...over } as unknown as AppConfigState;
    return { getState: () => state, state };
  }

  const hero: Announcement = {
    id: 'rel-31', mode: 'once_forever', presentation: 'hero', type: 'update_required',
    title: 'Version 1.0.31', ctaLabel: 'Get it', ctaUrl: 'https://veko.example/download', dismissible: true,
  } as Announcement;

  async function show(content: Announcement | ForceUpdate, cfg: ReturnType<typeof config>, attempt: AttemptDeps, onClose: (() => void) | null) {
    await act(async () => root.render(<UpdateScreen content={content} onClose={onClose} onCta={async () => 'dismissed'} config={cfg} attempt={attempt} />));
  }
  const press = async () => {
    const button = host.querySelector<HTMLButtonElement>('.vk-update-screen__go')!;
    await act(async () => button.click());
  };

  it('dismisses an announcement only once the download has finished', async () => {
    const shell = fakeShell();
    const cfg = config({ announcement: hero });
    const attempt: AttemptDeps = { store: shell.store, inShell: () => true, open: vi.fn(async () => true), downloadPage: 'https://veko.example/download' };
    await show(hero, cfg, attempt, vi.fn());
    await press();
    expect(shell.store.getState().status).toBe('downloading');
    expect(host.querySelector('[data-testid="update-screen"]')).toBeNull();
    expect(cfg.state.dismissAnnouncement).not.toHaveBeenCalled();
    await act(async () => shell.emit({ event: 'Finished' }));
    expect(cfg.state.dismissAnnouncement).toHaveBeenCalledWith('rel-31', 'once_forever');
    expect(attempt.open).not.toHaveBeenCalled();
  });

  it('shows the announcement again with the manual note when the update fails, without dismissing it', async () => {
    const shell = fakeShell();
    const cfg = config({ announcement: hero });
    const attempt: AttemptDeps = { store: shell.store, inShell: () => true, open: vi.fn(async () => true), downloadPage: 'x' };
    await show(hero, cfg, attempt, vi.fn());
    await press();
    await act(async () => shell.finish(new Error('the release was signed with another key')));
    expect(cfg.state.dismissAnnouncement).not.toHaveBeenCalled();
    expect(host.querySelector('[data-testid="update-screen"]')).not.toBeNull();
    expect(host.querySelector('[data-testid="update-note"]')?.textContent).toContain('Download the latest build from');
    expect(shell.deps.toast).toHaveBeenCalledWith('Update failed: the release was signed with another key');
  });

  it.each([
    { name: 'page opened', opens: true, dismissed: true, note: false },
    { name: 'opener failed', opens: false, dismissed: false, note: true },
  ])('outside the shell: $name', async ({ opens, dismissed, note }) => {
    const shell = fakeShell({ inShell: () => false });
    const cfg = config({ announcement: hero });
    const open = vi.fn(async () => opens);
    await show(hero, cfg, { store: shell.store, inShell: () => false, open, downloadPage: 'https://veko.example/download' }, vi.fn());
    await press();
    expect(open).toHaveBeenCalledWith('https://veko.example/download');
    expect(cfg.state.dismissAnnouncement).toHaveBeenCalledTimes(dismissed ? 1 : 0);
    expect(host.querySelector('[data-testid="update-note"]') !== null).toBe(note);
    expect(shell.deps.check).not.toHaveBeenCalled();
  });

  it('a non-http button address falls back to the download page; a failing check counts as no update', async () => {
    const shell = fakeShell({ check: vi.fn(async () => Promise.reject(new Error('timed out'))) });
    const open = vi.fn(async () => true);
    const result = await runUpdateAttempt('javascript:alert(1)', { store: shell.store, inShell: () => true, open, downloadPage: 'https://veko.example/download' });
    expect(result).toBe('url_opened');
    expect(open).toHaveBeenCalledWith('https://veko.example/download');
  });

  it('a force-update record without an address shows the note at once, and only a dismissible screen closes', async () => {
    const record: ForceUpdate = { title: 'Update required', illustration: 'wrench', dismissible: false };
    const cfg = config({ forceUpdate: record });
    const shell = fakeShell();
    await show(record, cfg, { store: shell.store, inShell: () => true, open: vi.fn(), downloadPage: 'x' }, null);
    expect(host.querySelector('.vk-update-screen__go')).toBeNull();
    expect(host.querySelector('[data-testid="update-note"]')).not.toBeNull();
    const esc = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    await act(async () => void window.dispatchEvent(esc));
    expect(host.querySelector('[data-testid="update-screen"]')).not.toBeNull();

    const onClose = vi.fn();
    const closable = { ...record, dismissible: true };
    await show(closable, config({ forceUpdate: closable }), { store: shell.store, inShell: () => true, open: vi.fn(), downloadPage: 'x' }, onClose);
    await act(async () => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    const backdrop = host.querySelector<HTMLElement>('[data-testid="update-screen"]')!;
    await act(async () => void backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('the card shows only inside the shell', async () => {
    await act(async () => UpdateStore.setState({ status: 'available', availableVersion: '1.0.31' }));
    setBridgeForTests(null);
    await act(async () => root.render(<UpdateCardHost />));
    expect(host.querySelector('[data-testid="update-card"]')).toBeNull();
    setBridgeForTests({ invoke: async () => null, transformCallback: () => 1 });
    await act(async () => root.render(<UpdateCardHost key="shell" />));
    await vi.waitFor(() => expect(host.querySelector('[data-testid="update-card"]')?.textContent).toContain('New update available'));
    await act(async () => UpdateStore.setState({ status: 'downloading', downloadProgress: 42 }));
    await vi.waitFor(() => expect(host.textContent).toContain('Installing update... 42%'));
    expect(host.querySelector('[role="progressbar"]')?.getAttribute('aria-valuenow')).toBe('42');
    await act(async () => UpdateStore.setState({ status: 'idle' }));
  });
});

describe('update triggers', () => {
  afterEach(() => vi.useRealTimers());

  it('checks 3 s after sign-in, not after a sign-out inside those 3 s, and on the menu event', async () => {
    vi.useFakeTimers();
    const check = vi.fn(async () => undefined);
    const store = { getState: () => ({ checkForUpdates: check }) } as unknown as typeof UpdateStore;
    let listener: (s: { isAuthenticated: boolean }) => void = () => undefined;
    let state = { isAuthenticated: false };
    const session = { getState: () => state, subscribe: (fn: typeof listener) => ((listener = fn), () => undefined) };
    let menu: () => void = () => undefined;
    const listen = vi.fn(async (_e: string, h: () => void) => ((menu = h), () => undefined)) as never;
    const stop = installUpdateTriggers(store, session, listen, true);

    listener((state = { isAuthenticated: true }));
    vi.advanceTimersByTime(2999);
    expect(check).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(check).toHaveBeenCalledTimes(1);

    listener((state = { isAuthenticated: false }));
    listener((state = { isAuthenticated: true }));
    vi.advanceTimersByTime(1000);
    listener((state = { isAuthenticated: false }));
    vi.advanceTimersByTime(5000);
    expect(check).toHaveBeenCalledTimes(1);

    await Promise.resolve();
    menu();
    expect(check).toHaveBeenCalledTimes(2);
    stop();
  });
});
