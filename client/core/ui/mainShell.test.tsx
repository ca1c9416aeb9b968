// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setBridgeForTests } from '../shell/bridge';
import { BootStore } from '../boot/bootStore';
import { setLanguageOverride } from '../i18n';
import { MainShell, TitleStrip } from './MainShell';
import { registerTitleItem } from './registry';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
let sent: string[];
let maximized: boolean;

beforeEach(() => {
  setLanguageOverride('en');
  sent = [];
  maximized = false;
  setBridgeForTests({
    async invoke(cmd) {
      sent.push(cmd);
      return cmd === 'plugin:window|is_maximized' ? maximized : null;
    },
    transformCallback: () => 1,
  });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  setBridgeForTests(undefined);
});

const flush = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));
const mouse = (el: Element, type: string, detail = 1) =>
  act(() => void el.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, detail })));

describe('title strip', () => {
  registerTitleItem('switcher', () => <button type="button">Workspace</button>);

  it.each([
    ['double-click on bare strip maximises', false, 'strip', ['plugin:window|is_maximized', 'plugin:window|maximize']],
    ['double-click on bare strip restores', true, 'strip', ['plugin:window|is_maximized', 'plugin:window|unmaximize']],
    ['double-click on the switcher does nothing', false, 'item', []],
  ])('%s', async (_n, isMax, where, expected) => {
    maximized = isMax;
    act(() => root.render(<TitleStrip />));
    const strip = host.querySelector('[data-testid="title-strip"]')!;
    mouse(where === 'strip' ? strip : strip.querySelector('button')!, 'dblclick', 2);
    await flush();
    expect(sent).toEqual(expected);
  });

  it('starts a drag from the bare strip only', async () => {
    act(() => root.render(<TitleStrip />));
    const strip = host.querySelector('[data-testid="title-strip"]')!;
    mouse(strip.querySelector('button')!, 'mousedown');
    mouse(strip, 'mousedown');
    await flush();
    expect(sent).toEqual(['plugin:window|start_dragging']);
  });
});

describe('guest banner', () => {
  it('shows for a guest, sends open-auth-modal and stays dismissed', () => {
    BootStore.setState({ isGuest: true, guestBannerDismissed: false });
    let opened = 0;
    const onOpen = () => opened++;
    window.addEventListener('open-auth-modal', onOpen);
    act(() => root.render(<MainShell />));
    expect(host.querySelector('.vk-guest-banner')!.textContent).toContain('Browsing as guest');
    act(() => (host.querySelector('.vk-guest-banner .vk-button-primary') as HTMLButtonElement).click());
    expect(opened).toBe(1);
    act(() => (host.querySelector('[aria-label="Dismiss"]') as HTMLButtonElement).click());
    expect(host.querySelector('.vk-guest-banner')).toBeNull();
    expect(host.querySelectorAll('[data-region]').length).toBe(4);
    window.removeEventListener('open-auth-modal', onOpen);
  });
});
