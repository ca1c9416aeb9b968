// The palette's command language: symbol commands, global jumps, slash commands and the
// quick-action parser. Pure: text in, items or a quick action out.
import type { AssetSection, FocusWidget } from '../../core/events/appEvents';
import { inferAssetType, resolveSymbolAlias } from '../../shared/asset/assetRef';
import { ANALYST_COMMANDS, isPersona, type AnalystCommand } from '../commands';
import type { AlertOperator, PaletteContext, PaletteItem, QuickAction } from './types';

/** Score of a typed word against a candidate, both compared in lower case. */
export function wordScore(word: string, candidate: string): number {
  const w = word.toLowerCase();
  const c = candidate.toLowerCase();
  if (!w) return 1;
  if (c === w) return 1000;
  const extra = c.length - w.length;
  if (c.startsWith(w)) return 500 - extra;
  const p = c.indexOf(w);
  return p >= 0 ? 200 - p - extra : 0;
}

const SYMBOL_SHAPE = /^[A-Z0-9.\-^=]{1,12}$/;
export const hasSymbolShape = (upper: string): boolean => SYMBOL_SHAPE.test(upper);

interface GlobalJump {
  id: string;
  triggers: readonly string[];
  label: string;
  hint: string;
  run(ctx: PaletteContext): void;
}

export const GLOBAL_JUMPS: readonly GlobalJump[] = [
  { id: 'dashboard', triggers: ['DASH', 'DASHBOARD', 'HOME'], label: 'Open Dashboard', hint: 'Markets overview', run: (c) => c.openDashboard() },
  {
    id: 'wei',
    triggers: ['WEI', 'WORLDINDEX', 'INDICES'],
    label: 'World Equity Index Dashboard',
    hint: 'Global equity indices snapshot',
    run: (c) => c.openWorldEquityIndex(),
  },
  { id: 'eco', triggers: ['ECO', 'CALENDAR', 'ECON'], label: 'Economic Calendar', hint: 'Macro events + central banks', run: (c) => c.openEconomicCalendar() },
  { id: 'portfolio', triggers: ['PORT', 'PORTFOLIO', 'PRT'], label: 'Open Portfolio', hint: 'Holdings + performance', run: (c) => c.openPortfolio() },
  { id: 'earnings', triggers: ['EARN', 'EARNINGS'], label: 'Earnings Calendar', hint: 'Upcoming earnings releases', run: (c) => c.openEarnings() },
  { id: 'settings', triggers: ['SET', 'SETTINGS', 'PREFS'], label: 'Settings', hint: 'App preferences', run: (c) => c.openSettings() },
  { id: 'status', triggers: ['STATUS', 'HEALTH', 'DIAG'], label: 'System Status', hint: 'Live endpoint health monitor', run: (c) => c.openStatus() },
  {
    id: 'energy',
    triggers: ['ENERGY', 'WPSR', 'NATGAS'],
    label: 'Energy Panel',
    hint: 'WTI · Brent · WPSR · NatGas storage',
    run: (c) => c.focusWidget('energy-panel'),
  },
  {
    id: 'onchain',
    triggers: ['ONCHAIN', 'ON-CHAIN', 'CRYPTO-ONCHAIN'],
    label: 'On-Chain Panel',
    hint: 'TVL · revenue · ETH gas · stablecoins',
    run: (c) => c.focusWidget('onchain-panel'),
  },
  {
    id: 'heatmap',
    triggers: ['HEATMAP', 'HM', 'SECTORS'],
    label: 'Sector Heatmap',
    hint: 'S&P 500 / IBEX35 / Euro Stoxx 50',
    run: (c) => c.focusWidget('sector-heatmap'),
  },
  { id: 'movers', triggers: ['MOVERS', 'MOV'], label: 'Movers Panel', hint: 'Pre-market · unusual volume · 52w extremes', run: (c) => c.focusWidget('movers') },
  {
    id: 'templates',
    triggers: ['TEMPLATES', 'TEMPLATE', 'PRESETS', 'LAYOUT', 'DESK'],
    label: 'Layout templates',
    hint: 'Macro · Crypto · IBEX · Earnings preset desks',
    run: (c) => c.openTemplates(),
  },
];

type NamedSection = Exclude<AssetSection, 'notes'>;
/** Section codes in table order; the first code of each section names its shortcut row. */
export const SECTION_CODES: ReadonlyArray<[string, NamedSection]> = [
  ['FA', 'fundamentals'],
  ['FUND', 'fundamentals'],
  ['FUNDAMENTALS', 'fundamentals'],
  ['DES', 'profile'],
  ['DESC', 'profile'],
  ['PROFILE', 'profile'],
  ['COMPANY', 'profile'],
  ['CHART', 'chart'],
  ['CH', 'chart'],
  ['GP', 'chart'],
  ['NEWS', 'news'],
  ['N', 'news'],
  ['GO', 'overview'],
];
const SECTION_BY_CODE = new Map(SECTION_CODES);

export const HEATMAP_MARKETS: ReadonlyMap<string, string> = new Map([
  ['SP500', 'sp500'],
  ['SPX', 'sp500'],
  ['US', 'sp500'],
  ['IBEX', 'ibex35'],
  ['IBEX35', 'ibex35'],
  ['ES', 'ibex35'],
  ['EUROSTOXX', 'eurostoxx50'],
  ['EUROSTOXX50', 'eurostoxx50'],
  ['EU', 'eurostoxx50'],
]);

const ONCHAIN_QUESTION =
  'Give me an on-chain crypto snapshot: TVL by chain, top protocols by 24h revenue, ETH gas environment, and stablecoin mint/burn flows.';
const ENERGY_QUESTION =
  'Give me an energy snapshot: WTI / Brent / Henry Hub spot, latest WPSR builds vs consensus, and natural-gas storage vs the 5-year average.';

const noop = () => undefined;
const words = (text: string): string[] => text.trim().split(/\s+/).filter(Boolean);

/** Global jumps scoring above 0 for a text. */
export function globalMatches(text: string): PaletteItem[] {
  const upper = text.toUpperCase();
  const out: PaletteItem[] = [];
  for (const j of GLOBAL_JUMPS) {
    let best = 0;
    for (const t of j.triggers) best = Math.max(best, wordScore(upper, t));
    const score = Math.max(best, wordScore(text, j.label) / 2);
    if (score > 0) out.push({ kind: 'global', id: `global:${j.id}`, label: j.label, hint: j.hint, score, run: j.run });
  }
  return out;
}

const argCount = (c: AnalystCommand): number => (c.args === '2+' ? 2 : c.args);

/** An analyst command offered before its arguments are typed: it runs only when it takes none. */
function commandRow(c: AnalystCommand, score: number): PaletteItem {
  const item: PaletteItem = {
    kind: 'slash',
    id: `slash:${c.trigger}:default`,
    label: c.label,
    hint: c.hint,
    score,
    run: c.args === 0 ? (ctx) => ctx.sendChat(c.question([]), c.agent) : noop,
  };
  if (c.args !== 0) item.inert = { complete: `/${c.trigger} ` };
  return item;
}

function usageRow(trigger: string, label: string, hint: string): PaletteItem {
  return { kind: 'slash', id: `slash:${trigger}:usage`, label, hint, score: 500, inert: { complete: `/${trigger} ` }, run: noop };
}

const slash = (trigger: string, detail: string, label: string, hint: string, run: PaletteItem['run'], score = 1000): PaletteItem => ({
  kind: 'slash',
  id: `slash:${trigger}:${detail}`,
  label,
  hint,
  score,
  run,
});

const HISTORY_NAME = /^[\p{L} .'\-,]{2,80}$/u;
const WORKSPACE_NAME = /^[\p{L}\p{N} .'\-_+]{1,40}$/u;

/** Slash items for the text after "/". */
export function slashItems(rest: string): PaletteItem[] {
  const [first, ...args] = words(rest);
  if (first === undefined) return ANALYST_COMMANDS.map((c, i) => commandRow(c, 500 - i));
  const w = first.toLowerCase();
  const upperArgs = args.map((a) => a.toUpperCase());
  switch (w) {
    case 'short':
    case 'insider': {
      const widget: FocusWidget = w === 'short' ? 'short-volume' : 'insider';
      if (args.length === 0) {
        const hint = w === 'short' ? 'Switch FINRA short-volume widget to symbol' : 'Switch insider activity widget to symbol';
        return [usageRow(w, `/${w} <SYMBOL>`, hint)];
      }
      const s = upperArgs[0];
      if (args.length > 1 || !hasSymbolShape(s)) return [];
      const hint = w === 'short' ? `FINRA short-volume → ${s}` : `Insider activity → ${s}`;
      return [slash(w, s, `/${w} ${s}`, hint, (c) => c.focusWidget(widget, { symbol: s }))];
    }
    case 'history': {
      const name = args.join(' ').replace(/^"(.*)"$/, '$1').trim();
      if (!name) return [usageRow(w, '/history "<insider name>"', 'Open insider drilldown panel')];
      if (!HISTORY_NAME.test(name)) return [];
      return [slash(w, name, `/history ${name}`, 'Open insider drilldown panel', (c) => c.openInsiderHistory(name))];
    }
    case 'onchain':
    case 'energy': {
      if (args.length > 0) return [];
      const hint = w === 'onchain' ? 'On-chain TVL · revenue · gas · stables' : 'WPSR · NatGas · spots';
      const question = w === 'onchain' ? ONCHAIN_QUESTION : ENERGY_QUESTION;
      return [slash(w, 'default', `/${w}`, hint, (c) => c.sendChat(question))];
    }
    case 'heatmap': {
      if (args.length > 1) return [];
      const market = args.length === 0 ? 'sp500' : HEATMAP_MARKETS.get(upperArgs[0]);
      if (!market) return [];
      return [slash(w, market, `/heatmap ${market}`, 'Sector heatmap', (c) => c.focusWidget('sector-heatmap', { market }))];
    }
    case 'ws': {
      const name = args.join(' ');
      if (!name) return [usageRow(w, '/ws <name|+>', 'Switch workspace (or + to create)')];
      if (name === '+') return [slash(w, '+', '/ws +', 'Create new workspace', (c) => c.openCreateWorkspace())];
      if (!WORKSPACE_NAME.test(name)) return [];
      return [slash(w, name, `/ws ${name}`, 'Switch workspace', (c) => c.switchWorkspaceByName(name))];
    }
    case 'forget': {
      if (args.length === 0) return [usageRow(w, '/forget <SYMBOL|all>', 'Delete memory facts (with confirm)')];
      if (args.length > 1) return [];
      if (args[0].toLowerCase() === 'all') {
        return [slash(w, 'all', '/forget all', 'Delete every fact (confirm modal)', (c) => c.memoryForget({ all: true }))];
      }
      const s = upperArgs[0];
      if (!hasSymbolShape(s)) return [];
      return [slash(w, s, `/forget ${s}`, 'Delete facts about this symbol (confirm modal)', (c) => c.memoryForget({ symbol: s }))];
    }
    case 'template': {
      if (args.length === 0) return [{ ...usageRow(w, '/template <analyst|trader|pm>', 'Switch chat persona'), id: 'slash:template:usage' }];
      const persona = args[0].toLowerCase();
      if (args.length > 1 || !isPersona(persona)) return [];
      return [slash(w, persona, `/template ${persona}`, `Switch chat persona to ${persona}`, (c) => c.setPersona(persona), 500)];
    }
  }
  const command = ANALYST_COMMANDS.find((c) => c.trigger === w);
  if (command) {
    const need = argCount(command);
    const fits = upperArgs.every(hasSymbolShape) && (command.args === '2+' || args.length <= need);
    if (!fits) return [];
    if (args.length < need) {
      const hint = `Needs ${need} argument${need === 1 ? '' : 's'} — ${command.hint}`;
      return [usageRow(w, command.label, hint)];
    }
    const symbols = upperArgs.map(resolveSymbolAlias);
    const head = command.label.split(' <')[0];
    const label = [head, ...symbols].join(' ');
    return [
      slash(w, symbols.join(',') || 'default', label, command.hint, (c) => c.sendChat(command.question(symbols), command.agent)),
    ];
  }
  return ANALYST_COMMANDS.filter((c) => c.trigger.startsWith(w)).map((c, i) => commandRow(c, 400 - i));
}

// Globals first on equal scores: "DASH" is both a jump trigger and a symbol.
const KIND_ORDER: Record<PaletteItem['kind'], number> = { global: 0, slash: 1, asset: 2, panel: 3, workspace: 4, widget: 5 };

export function byScore(a: PaletteItem, b: PaletteItem): number {
  return b.score - a.score || KIND_ORDER[a.kind] - KIND_ORDER[b.kind];
}

/** The command language's items for a text, best first. */
export function paletteItems(text: string): PaletteItem[] {
  const trimmed = text.trim();
  if (!trimmed) {
    return [
      ...GLOBAL_JUMPS.map((j): PaletteItem => ({ kind: 'global', id: `global:${j.id}`, label: j.label, hint: j.hint, score: 100, run: j.run })),
      ...ANALYST_COMMANDS.map((c) => commandRow(c, 50)),
    ];
  }
  if (trimmed.startsWith('/')) return slashItems(trimmed.slice(1)).sort(byScore);
  const parts = words(trimmed);
  const head = parts[0].toUpperCase();
  if (parts.length > 3 || !hasSymbolShape(head)) return globalMatches(trimmed).sort(byScore);

  const s = resolveSymbolAlias(head);
  const named = parts.length > 1 ? SECTION_BY_CODE.get(parts[1].toUpperCase()) : undefined;
  const section = named ?? 'overview';
  const asset = { symbol: s, name: s, type: inferAssetType(s) };
  const items: PaletteItem[] = [
    {
      kind: 'asset',
      id: `asset:${s}:${section}`,
      label: named ? `${s} — ${section}` : `Open ${s}`,
      hint: named ? `Focus ${section}` : 'Open asset tab',
      score: 1000,
      run: (c) => c.openAsset(asset, section),
    },
  ];
  if (parts.length === 1) {
    const seen = new Set<string>(['overview']);
    for (const [code, sec] of SECTION_CODES) {
      if (seen.has(sec)) continue;
      seen.add(sec);
      items.push({
        kind: 'asset',
        id: `asset:${s}:${sec}`,
        label: `${s} ${code}`,
        hint: `Open ${s} → ${sec}`,
        score: 100 - items.length,
        run: (c) => c.openAsset(asset, sec),
      });
    }
  }
  items.push(...globalMatches(parts[0]));
  return items.sort(byScore);
}

// ---- quick actions ----

const OPERATORS: ReadonlyMap<string, AlertOperator> = new Map([
  ...['>', '>=', 'gt'].map((w) => [w, 'GT'] as const),
  ...['<', '<=', 'lt'].map((w) => [w, 'LT'] as const),
  ...['crosses-up', 'crossesup', 'crosses>', 'cross>'].map((w) => [w, 'CROSSES_UP'] as const),
  ...['crosses-dn', 'crossesdn', 'crosses-down', 'crosses<', 'cross<'].map((w) => [w, 'CROSSES_DN'] as const),
  ...['change>', 'change>=', 'changegt', 'pct>'].map((w) => [w, 'CHANGE_GT'] as const),
  ...['change<', 'change<=', 'changelt', 'pct<'].map((w) => [w, 'CHANGE_LT'] as const),
]);
const operatorOf = (word: string): AlertOperator | undefined => OPERATORS.get(word.replace(/\s+/g, '').toLowerCase());

const QUICK_SYMBOL = /^[A-Z0-9.\-=/^]{1,24}$/;
const LEVEL_OPERATORS: ReadonlySet<AlertOperator> = new Set(['GT', 'LT', 'CROSSES_UP', 'CROSSES_DN']);

const withMessage = (q: QuickAction, rest: string[]): QuickAction => (rest.length ? { ...q, message: rest.join(' ') } : q);

function parseAlert(args: string[]): QuickAction {
  const base: QuickAction = { kind: 'alert' };
  const symbol = args[0]?.toUpperCase();
  if (!symbol || !QUICK_SYMBOL.test(symbol)) return base;
  const q: QuickAction = { ...base, symbol };
  let i = 1;
  let operator: AlertOperator | undefined;
  if (args.length >= i + 2) operator = operatorOf(args[i] + args[i + 1]);
  if (operator) i += 2;
  else if (args.length > i && (operator = operatorOf(args[i]))) i += 1;
  if (!operator) return withMessage(q, args.slice(i));
  q.operator = operator;
  const word = args[i];
  if (word === undefined) return q;
  const cleaned = word.replace(/[$,%]/g, '');
  const threshold = cleaned === '' ? NaN : Number(cleaned);
  if (!Number.isFinite(threshold) || (threshold < 0 && LEVEL_OPERATORS.has(operator))) return withMessage(q, args.slice(i));
  return withMessage({ ...q, threshold }, args.slice(i + 1));
}

/** The quick action a palette text asks for; null when it does not begin with "/". */
export function parseQuickAction(text: string): QuickAction | null {
  const trimmed = text.trim();
  if (!trimmed.startsWith('/')) return null;
  const [first, ...args] = words(trimmed.slice(1));
  const w = first?.toLowerCase();
  if (w === undefined || w === 'help' || w === '?') return { kind: 'help' };
  if (w === 'watchlist' || w === 'wl') return { kind: 'watchlist' };
  if (w === 'template' || w === 'tpl') {
    const id = args[0]?.toLowerCase();
    return id === 'macro' || id === 'crypto' ? { kind: 'template', templateId: id } : { kind: 'template' };
  }
  if (w === 'note' || w === 'notes') {
    const at = args.findIndex((a) => QUICK_SYMBOL.test(a.toUpperCase()));
    if (at < 0) return withMessage({ kind: 'note' }, args);
    return withMessage({ kind: 'note', symbol: args[at].toUpperCase() }, args.slice(at + 1));
  }
  if (w === 'alert' || w === 'alerts' || w === 'a') return parseAlert(args);
  return { kind: null };
}

/**
 * The quick action the palette runs for a text, if any. A persona named after "/template" is
 * left to the slash command that switches the chat persona, so both stay reachable.
 */
export function paletteQuickAction(text: string): QuickAction | null {
  const q = parseQuickAction(text);
  if (!q || q.kind === null) return null;
  if (q.kind === 'template' && !q.templateId) {
    const [, arg] = words(text.trim().slice(1));
    if (arg && isPersona(arg.toLowerCase())) return null;
  }
  return q;
}

const OPERATOR_TEXT: Record<AlertOperator, string> = {
  GT: '>',
  LT: '<',
  CROSSES_UP: 'crosses up',
  CROSSES_DN: 'crosses down',
  CHANGE_GT: 'day % >',
  CHANGE_LT: 'day % <',
};

type Translate = (key: string, params?: Record<string, string | number>) => string;

/** The preview row's text for a quick action, in the interface language. */
export function quickPreview(q: QuickAction, t: Translate): string {
  switch (q.kind) {
    case 'alert': {
      if (!q.symbol) return t('palette.quick.noSymbol');
      const parts = [t('palette.quick.setAlert'), q.symbol];
      if (!q.operator) parts.push(`— ${t('palette.quick.noOperator')}`);
      else {
        parts.push(OPERATOR_TEXT[q.operator]);
        if (q.threshold === undefined) parts.push(`— ${t('palette.quick.noThreshold')}`);
        else {
          parts.push(String(q.threshold));
          if (q.message) parts.push(`— ${q.message}`);
        }
      }
      return parts.join(' ');
    }
    case 'note':
      return q.symbol ? t('palette.quick.noteFor', { symbol: q.symbol }) : t('palette.quick.note');
    case 'template':
      return q.templateId ? t('palette.quick.templateApply', { id: q.templateId }) : t('palette.quick.templatePicker');
    case 'watchlist':
      return t('palette.quick.watchlist');
    default:
      return t('palette.quick.help');
  }
}
