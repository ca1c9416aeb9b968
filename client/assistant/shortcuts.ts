// The program-wide keys the assistant owns, the shortcuts sheet's content and its hint.
import { createStore } from 'zustand/vanilla';
import { ANALYST_COMMANDS } from './commands';

export interface ShortcutEntry {
  id: string;
  /** Key groups; a "then" stands between groups. */
  keys: string[][];
  description: string;
}
export interface ShortcutSection {
  title: string;
  entries: ShortcutEntry[];
}

const JUMPS: Array<[string, string, string, string]> = [
  ['dashboard', 'DASH', 'Open Dashboard', 'Markets overview'],
  ['wei', 'WEI', 'World Equity Index Dashboard', 'Global equity indices snapshot'],
  ['eco', 'ECO', 'Economic Calendar', 'Macro events + central banks'],
  ['portfolio', 'PORT', 'Open Portfolio', 'Holdings + performance'],
  ['earnings', 'EARN', 'Earnings Calendar', 'Upcoming earnings releases'],
  ['settings', 'SET', 'Settings', 'App preferences'],
  ['status', 'STATUS', 'System Status', 'Live endpoint health monitor'],
  ['energy', 'ENERGY', 'Energy Panel', 'WTI · Brent · WPSR · NatGas storage'],
  ['onchain', 'ONCHAIN', 'On-Chain Panel', 'TVL · revenue · ETH gas · stablecoins'],
  ['heatmap', 'HEATMAP', 'Sector Heatmap', 'S&P 500 / IBEX35 / Euro Stoxx 50'],
  ['movers', 'MOVERS', 'Movers Panel', 'Pre-market · unusual volume · 52w extremes'],
  ['templates', 'TEMPLATES', 'Layout templates', 'Macro · Crypto · IBEX · Earnings preset desks'],
];

export function shortcutSections(m: string): ShortcutSection[] {
  const e = (id: string, keys: string[][], description: string): ShortcutEntry => ({ id, keys, description });
  return [
    {
      title: 'Navigation',
      entries: [
        e('nav-palette', [[m, 'K']], 'Open command palette'),
        e('nav-asset-search', [[m, 'F']], 'Focus asset sidebar search'),
        e('nav-cheat-sheet', [[m, '?']], 'Show keyboard shortcuts (this panel)'),
        e('nav-sidebar', [[m, 'B']], 'Toggle the explorer sidebar'),
        e('nav-chat', [[m, 'J']], 'Toggle the AI chat panel'),
        e('nav-chat-focus', [[m, 'I']], 'Focus the AI chat composer'),
        e('nav-chat-new', [[m, 'Shift', 'I']], 'New AI chat tab + focus composer'),
        e('nav-dashboard', [[m, 'D']], 'Open dashboard tab'),
        e('nav-portfolio', [[m, 'P']], 'Open portfolio tab'),
        e('nav-close-tab', [[m, 'W']], 'Close the active tab'),
        e('nav-panel-switch', [[m, '1']], `Switch to panel 1 (works through ${m}+9)`),
        e('nav-panel-cycle', [['Ctrl', 'Tab']], 'Cycle through the docking panels (Shift goes backwards)'),
        e('nav-stop-stream', [['Esc']], 'Stop AI streaming or close any open modal'),
      ],
    },
    {
      title: 'Workspace',
      entries: [
        e('ws-switch', [[m, 'K'], ['/ws <name>']], 'Switch to a workspace by name'),
        e('ws-create', [[m, 'K'], ['/ws +']], 'Open the new-workspace dialog'),
      ],
    },
    {
      title: 'Symbol commands',
      entries: [
        e('sym-asset', [['AAPL']], 'Open asset tab for the symbol'),
        e('sym-fa', [['AAPL FA']], 'Open AAPL → fundamentals'),
        e('sym-des', [['AAPL DES']], 'Open AAPL → company profile'),
        e('sym-chart', [['AAPL CHART']], 'Open AAPL → chart'),
        e('sym-news', [['AAPL NEWS']], 'Open AAPL → news'),
      ],
    },
    {
      title: 'Slash commands',
      entries: [
        ...ANALYST_COMMANDS.map((c) => e(`slash-${c.trigger}`, [[c.label]], c.hint)),
        e('slash-short', [['/short <SYMBOL>']], 'Switch FINRA short-volume widget to symbol'),
        e('slash-insider', [['/insider <SYMBOL>']], 'Switch insider activity widget to symbol'),
        e('slash-history', [['/history "<name>"']], 'Open insider drilldown for a person'),
        e('slash-onchain', [['/onchain']], 'On-chain TVL · revenue · gas · stables snapshot'),
        e('slash-energy', [['/energy']], 'WPSR · NatGas · WTI/Brent/HH spots'),
        e('slash-heatmap', [['/heatmap <market>']], 'Sector heatmap (sp500 / ibex35 / eurostoxx50)'),
      ],
    },
    {
      title: 'Widget jumps',
      entries: JUMPS.map(([id, trigger, label, hint]) => e(`widget-${id}`, [[trigger]], `${label} — ${hint}`)),
    },
    {
      title: 'Memory',
      entries: [
        e('mem-symbol', [['/forget <SYMBOL>']], 'Delete memory facts for a symbol (with confirm)'),
        e('mem-all', [['/forget all']], 'Delete every memory fact (with confirm)'),
      ],
    },
  ];
}

/** Sections whose entries match the search: description, a key, or a key group joined by "+". */
export function filterSections(sections: ShortcutSection[], query: string): ShortcutSection[] {
  const q = query.trim().toLowerCase();
  if (!q) return sections;
  return sections
    .map((s) => ({
      ...s,
      entries: s.entries.filter(
        (e) =>
          e.description.toLowerCase().includes(q) ||
          e.keys.some((g) => g.some((k) => k.toLowerCase().includes(q)) || g.join('+').toLowerCase().includes(q)),
      ),
    }))
    .filter((s) => s.entries.length > 0);
}

export const ShortcutSheetStore = createStore<{ open: boolean; openSheet(): void; close(): void; toggle(): void }>()((set, get) => ({
  open: false,
  openSheet: () => set({ open: true }),
  close: () => set({ open: false }),
  toggle: () => set({ open: !get().open }),
}));

export const HINT_SESSIONS_KEY = 'veko:cheat-sheet-hint-sessions-v1';
export const HINT_DISMISSED_KEY = 'veko:cheat-sheet-hint-dismissed-v1';
const HINT_MAX_RUNS = 3;
let hintCountedThisRun = false;

type Store = Pick<Storage, 'getItem' | 'setItem'>;

/** Counts this run once, then tells whether the hint is to be shown. */
export function shouldShowHint(storage: Store | null = globalThis.localStorage ?? null): boolean {
  try {
    if (!storage || storage.getItem(HINT_DISMISSED_KEY) === 'true') return false;
    let runs = Number(storage.getItem(HINT_SESSIONS_KEY)) || 0;
    if (!hintCountedThisRun) {
      hintCountedThisRun = true;
      runs += 1;
      storage.setItem(HINT_SESSIONS_KEY, String(runs));
    }
    return runs <= HINT_MAX_RUNS;
  } catch {
    return false;
  }
}

export function dismissHint(storage: Store | null = globalThis.localStorage ?? null): void {
  try {
    storage?.setItem(HINT_DISMISSED_KEY, 'true');
  } catch {
    // nothing to keep
  }
}

/** Test hook. */
export function resetHintRun(): void {
  hintCountedThisRun = false;
}

export interface ShortcutTargets {
  isMac: boolean;
  sheet: { isOpen(): boolean; toggle(): void; close(): void };
  palette?: { isOpen(): boolean; toggle(): void; close(): void } | null;
  stopStreaming(): void;
  focusSearch(): void;
  expandChat(): void;
  newChatTab(): void;
  /** Leaves the history list or the memory view for the conversation and its composer. */
  showConversation(): void;
  focusChat(newTab: boolean): void;
}

type Keys = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

/** Runs the assistant's part of the global key table; true when the press was taken. */
export function runAssistantShortcut(e: Keys, t: ShortcutTargets): boolean {
  const mod = e.ctrlKey || e.metaKey;
  const platformMod = t.isMac ? e.metaKey : e.ctrlKey;
  const key = e.key.toLowerCase();
  if (mod && (e.key === '?' || (e.shiftKey && e.key === '/'))) {
    t.sheet.toggle();
    return true;
  }
  if (mod && !e.shiftKey && key === 'k' && t.palette) {
    t.palette.toggle();
    return true;
  }
  if (platformMod && !e.shiftKey && key === 'f') {
    t.focusSearch();
    return true;
  }
  if (e.key === 'Escape' && !mod) {
    if (t.sheet.isOpen()) t.sheet.close();
    else if (t.palette?.isOpen()) t.palette.close();
    else t.stopStreaming();
    return true;
  }
  if (mod && key === 'i') {
    t.expandChat();
    if (e.shiftKey) t.newChatTab();
    else t.showConversation();
    t.focusChat(e.shiftKey);
    return true;
  }
  return false;
}
