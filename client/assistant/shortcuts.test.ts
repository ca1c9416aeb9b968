import { beforeEach, describe, expect, it, vi } from 'vitest';
import { slashMenuItems } from './commands';
import {
  dismissHint,
  filterSections,
  resetHintRun,
  runAssistantShortcut,
  shortcutSections,
  shouldShowHint,
  HINT_SESSIONS_KEY,
  type ShortcutTargets,
} from './shortcuts';

function targets(over: { sheetOpen?: boolean; paletteOpen?: boolean; isMac?: boolean } = {}) {
  const calls: string[] = [];
  const rec = (name: string) => () => calls.push(name);
  const t: ShortcutTargets = {
    isMac: over.isMac ?? false,
    sheet: { isOpen: () => !!over.sheetOpen, toggle: rec('sheet.toggle'), close: rec('sheet.close') },
    palette: { isOpen: () => !!over.paletteOpen, toggle: rec('palette.toggle'), close: rec('palette.close') },
    stopStreaming: rec('stop'),
    focusSearch: rec('focusSearch'),
    expandChat: rec('expandChat'),
    newChatTab: rec('newTab'),
    showConversation: rec('showConversation'),
    focusChat: (n) => calls.push(`focusChat:${n}`),
  };
  return { t, calls };
}

const key = (k: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>> = {}) => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe('global keys', () => {
  it.each([
    ['Ctrl+?', key('?', { ctrlKey: true, shiftKey: true }), {}, ['sheet.toggle']],
    ['Meta+Shift+/', key('/', { metaKey: true, shiftKey: true }), {}, ['sheet.toggle']],
    ['Ctrl+K', key('k', { ctrlKey: true }), {}, ['palette.toggle']],
    ['Ctrl+F off Mac', key('f', { ctrlKey: true }), {}, ['focusSearch']],
    ['Meta+F off Mac is not taken', key('f', { metaKey: true }), {}, []],
    ['Meta+F on Mac', key('f', { metaKey: true }), { isMac: true }, ['focusSearch']],
    ['Escape closes the sheet first', key('Escape'), { sheetOpen: true, paletteOpen: true }, ['sheet.close']],
    ['Escape closes only the palette', key('Escape'), { paletteOpen: true }, ['palette.close']],
    ['Escape stops the stream', key('Escape'), {}, ['stop']],
    ['Ctrl+I', key('i', { ctrlKey: true }), {}, ['expandChat', 'showConversation', 'focusChat:false']],
    ['Ctrl+Shift+I', key('I', { ctrlKey: true, shiftKey: true }), {}, ['expandChat', 'newTab', 'focusChat:true']],
    ['plain letters pass', key('k'), {}, []],
  ] as const)('%s', (_n, e, over, want) => {
    const { t, calls } = targets(over);
    expect(runAssistantShortcut(e, t)).toBe(want.length > 0);
    expect(calls).toEqual(want);
  });
});

describe('shortcuts sheet', () => {
  const sections = shortcutSections('Ctrl');
  it('finds entries by description, key and joined key group; hides empty sections', () => {
    expect(filterSections(sections, 'ctrl+shift+i').flatMap((s) => s.entries.map((e) => e.id))).toEqual(['nav-chat-new']);
    expect(filterSections(sections, 'EARNINGS').flatMap((s) => s.entries.map((e) => e.id))).toEqual(['slash-earnings', 'widget-earnings', 'widget-templates']);
    expect(filterSections(sections, 'zzz')).toEqual([]);
    expect(filterSections(sections, '/forget').map((s) => s.title)).toEqual(['Memory']);
  });

  it('counts each run once and stops showing the hint after three runs or a dismissal', () => {
    const map = new Map<string, string>();
    const storage = { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v) };
    const runs = [1, 2, 3, 4].map(() => {
      resetHintRun();
      const first = shouldShowHint(storage);
      expect(shouldShowHint(storage)).toBe(first);
      return first;
    });
    expect(runs).toEqual([true, true, true, false]);
    expect(map.get(HINT_SESSIONS_KEY)).toBe('4');
    map.clear();
    resetHintRun();
    dismissHint(storage);
    expect(shouldShowHint(storage)).toBe(false);
  });
});

describe('composer slash menu', () => {
  beforeEach(() => vi.restoreAllMocks());
  it.each([
    ['/e', ['earnings']],
    ['/', ['sec', 'insiders', 'congress', 'compare', 'fa', 'earnings']],
    ['  /CO aapl', ['congress', 'compare']],
    ['/zzz', []],
    ['hello /sec', []],
  ])('%j', (text, want) => {
    expect(slashMenuItems(text).map((c) => c.trigger)).toEqual(want);
  });
});
