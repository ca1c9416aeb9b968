import { describe, expect, it, vi } from 'vitest';
import { translate } from '../../core/i18n';
import { paletteItems, paletteQuickAction, parseQuickAction, quickPreview, wordScore } from './language';
import type { PaletteContext, PaletteItem } from './types';

const rows = (items: PaletteItem[]) => items.map((i) => [i.id, i.label, i.hint, i.score]);
const ids = (text: string) => paletteItems(text).map((i) => i.id);

/** A context that records every call by name. */
function recorder() {
  const calls: unknown[][] = [];
  const ctx = new Proxy({} as PaletteContext, {
    get: (_t, name: string) => (...args: unknown[]) => void calls.push([name, ...args]),
  });
  return { ctx, calls };
}

describe('word score', () => {
  it.each([
    ['', 'anything', 1],
    ['dash', 'DASH', 1000],
    ['das', 'DASHBOARD', 500 - 6],
    ['board', 'DASHBOARD', 200 - 4 - 4],
    ['zzz', 'DASHBOARD', 0],
  ])('%j against %j', (w, c, score) => expect(wordScore(w, c)).toBe(score));
});

describe('items for a text', () => {
  it('a lower-case symbol opens it first at 1000, then the four section shortcuts, then matching jumps', () => {
    expect(rows(paletteItems('aapl'))).toEqual([
      ['asset:AAPL:overview', 'Open AAPL', 'Open asset tab', 1000],
      ['asset:AAPL:fundamentals', 'AAPL FA', 'Open AAPL → fundamentals', 99],
      ['asset:AAPL:profile', 'AAPL DES', 'Open AAPL → profile', 98],
      ['asset:AAPL:chart', 'AAPL CHART', 'Open AAPL → chart', 97],
      ['asset:AAPL:news', 'AAPL NEWS', 'Open AAPL → news', 96],
    ]);
    // "mo" is a symbol too, and a prefix of a jump trigger.
    expect(rows(paletteItems('mo')).map(([id, , , score]) => [id, score])).toEqual([
      ['asset:MO:overview', 1000],
      ['global:movers', 499],
      ['asset:MO:fundamentals', 99],
      ['asset:MO:profile', 98],
      ['asset:MO:chart', 97],
      ['asset:MO:news', 96],
    ]);
  });

  it.each([
    ['AAPL FA', 'asset:AAPL:fundamentals', 'AAPL — fundamentals', 'Focus fundamentals'],
    ['msft des', 'asset:MSFT:profile', 'MSFT — profile', 'Focus profile'],
    ['nvda go', 'asset:NVDA:overview', 'NVDA — overview', 'Focus overview'],
    ['nvda xyz', 'asset:NVDA:overview', 'Open NVDA', 'Open asset tab'],
    ['spx', 'asset:^GSPC:overview', 'Open ^GSPC', 'Open asset tab'],
    ['btc chart', 'asset:BTC-USD:chart', 'BTC-USD — chart', 'Focus chart'],
  ])('%j gives %s first', (text, id, label, hint) => {
    const [first, ...rest] = paletteItems(text);
    expect([first.id, first.label, first.hint, first.score]).toEqual([id, label, hint, 1000]);
    // Section shortcuts only follow a single word.
    if (text.includes(' ')) expect(rest.filter((i) => i.kind === 'asset')).toEqual([]);
  });

  it('opens the symbol with its inferred kind at the named section', () => {
    const { ctx, calls } = recorder();
    void paletteItems('spx news')[0].run(ctx);
    void paletteItems('btc')[0].run(ctx);
    expect(calls).toEqual([
      ['openAsset', { symbol: '^GSPC', name: '^GSPC', type: 'STOCK' }, 'news'],
      ['openAsset', { symbol: 'BTC-USD', name: 'BTC-USD', type: 'CRYPTO' }, 'overview'],
    ]);
  });

  it('a jump trigger wins its tie with the symbol of the same name', () => {
    expect(ids('dash').slice(0, 2)).toEqual(['global:dashboard', 'asset:DASH:overview']);
    expect(ids('port').slice(0, 2)).toEqual(['global:portfolio', 'asset:PORT:overview']);
  });

  it('text that is no symbol matches jumps by trigger and by half the label score', () => {
    expect(rows(paletteItems('world equity index dashboard'))).toEqual([
      ['global:wei', 'World Equity Index Dashboard', 'Global equity indices snapshot', 500],
    ]);
    expect(rows(paletteItems('Crypto-Onchain')).map(([id, , , score]) => [id, score])).toEqual([['global:onchain', 1000]]);
    expect(paletteItems('zzzz qqqq yyyy xxxx')).toEqual([]);
  });

  it('the empty text lists every jump at 100 and every analyst command at 50', () => {
    const items = paletteItems('  ');
    expect(items).toHaveLength(12 + 8);
    expect(items.slice(0, 12).every((i) => i.kind === 'global' && i.score === 100)).toBe(true);
    expect(items.slice(12).map((i) => [i.id, i.score])).toContainEqual(['slash:macro:default', 50]);
    // Commands that take arguments do not run from this list; they complete instead.
    expect(items.find((i) => i.id === 'slash:sec:default')?.inert).toEqual({ complete: '/sec ' });
    expect(items.find((i) => i.id === 'slash:macro:default')?.inert).toBeUndefined();
  });
});

describe('slash items', () => {
  it.each<[string, Array<[string, string, string, number]>]>([
    ['/sec aapl', [['slash:sec:AAPL', '/sec AAPL', 'Recent SEC filings + risk factors', 1000]]],
    ['/compare aapl', [['slash:compare:usage', '/compare <A> <B> [<C>...]', 'Needs 2 arguments — Side-by-side asset comparison', 500]]],
    ['/compare aapl spx btc', [['slash:compare:AAPL,^GSPC,BTC-USD', '/compare AAPL ^GSPC BTC-USD', 'Side-by-side asset comparison', 1000]]],
    ['/fa', [['slash:fa:usage', '/fa <SYMBOL>', 'Needs 1 argument — Buffett-style fundamentals', 500]]],
    ['/fa aapl msft', []],
    ['/sec $$$', []],
    ['/macro', [['slash:macro:default', '/macro', 'Fed + yield curve + inflation', 1000]]],
    ['/macro now', []],
    ['/short', [['slash:short:usage', '/short <SYMBOL>', 'Switch FINRA short-volume widget to symbol', 500]]],
    ['/insider tsla', [['slash:insider:TSLA', '/insider TSLA', 'Insider activity → TSLA', 1000]]],
    ['/history "Nancy Pelosi"', [['slash:history:Nancy Pelosi', '/history Nancy Pelosi', 'Open insider drilldown panel', 1000]]],
    ['/history x', []],
    ['/history', [['slash:history:usage', '/history "<insider name>"', 'Open insider drilldown panel', 500]]],
    ['/energy', [['slash:energy:default', '/energy', 'WPSR · NatGas · spots', 1000]]],
    ['/onchain eth', []],
    ['/heatmap', [['slash:heatmap:sp500', '/heatmap sp500', 'Sector heatmap', 1000]]],
    ['/heatmap es', [['slash:heatmap:ibex35', '/heatmap ibex35', 'Sector heatmap', 1000]]],
    ['/heatmap dax', []],
    ['/ws', [['slash:ws:usage', '/ws <name|+>', 'Switch workspace (or + to create)', 500]]],
    ['/ws +', [['slash:ws:+', '/ws +', 'Create new workspace', 1000]]],
    ['/ws Macro desk', [['slash:ws:Macro desk', '/ws Macro desk', 'Switch workspace', 1000]]],
    ['/ws a<b', []],
    ['/forget ALL', [['slash:forget:all', '/forget all', 'Delete every fact (confirm modal)', 1000]]],
    ['/forget nvda', [['slash:forget:NVDA', '/forget NVDA', 'Delete facts about this symbol (confirm modal)', 1000]]],
    ['/forget a b', []],
    ['/template trader', [['slash:template:trader', '/template trader', 'Switch chat persona to trader', 500]]],
    ['/template boss', []],
    [
      '/e',
      [['slash:earnings:default', '/earnings <SYMBOL>', 'EPS surprise + guidance', 400]],
    ],
    ['/zzz', []],
  ])('%j', (text, want) => expect(rows(paletteItems(text))).toEqual(want));

  it('commands send their question with their forced agent; widget commands focus with their field', () => {
    const { ctx, calls } = recorder();
    for (const text of ['/compare aapl msft', '/energy', '/heatmap eu', '/short gme', '/forget all', '/ws +', '/template pm']) {
      void paletteItems(text)[0].run(ctx);
    }
    expect(calls).toEqual([
      ['sendChat', 'Compare AAPL vs MSFT side by side. Cover valuation (P/E, EV/EBITDA), growth, margins, and recent price action.', 'comparison'],
      [
        'sendChat',
        'Give me an energy snapshot: WTI / Brent / Henry Hub spot, latest WPSR builds vs consensus, and natural-gas storage vs the 5-year average.',
      ],
      ['focusWidget', 'sector-heatmap', { market: 'eurostoxx50' }],
      ['focusWidget', 'short-volume', { symbol: 'GME' }],
      ['memoryForget', { all: true }],
      ['openCreateWorkspace'],
      ['setPersona', 'pm'],
    ]);
  });
});

describe('quick actions', () => {
  it.each([
    ['AAPL', null],
    ['/', { kind: 'help' }],
    ['/?', { kind: 'help' }],
    ['/wl', { kind: 'watchlist' }],
    ['/tpl Crypto', { kind: 'template', templateId: 'crypto' }],
    ['/template ibex', { kind: 'template' }],
    ['/note nvda earnings beat, raise target', { kind: 'note', symbol: 'NVDA', message: 'earnings beat, raise target' }],
    ['/notes', { kind: 'note' }],
    ['/alert tsla > 250 breakout', { kind: 'alert', symbol: 'TSLA', operator: 'GT', threshold: 250, message: 'breakout' }],
    ['/alert aapl crosses > 200 take profit', { kind: 'alert', symbol: 'AAPL', operator: 'CROSSES_UP', threshold: 200, message: 'take profit' }],
    ['/alert BTC-USD change> 5%', { kind: 'alert', symbol: 'BTC-USD', operator: 'CHANGE_GT', threshold: 5 }],
    ['/a AAPL > -5', { kind: 'alert', symbol: 'AAPL', operator: 'GT', message: '-5' }],
    ['/alerts AAPL change< -3', { kind: 'alert', symbol: 'AAPL', operator: 'CHANGE_LT', threshold: -3 }],
    ['/alert AAPL crosses-up -5', { kind: 'alert', symbol: 'AAPL', operator: 'CROSSES_UP', message: '-5' }],
    ['/alert AAPL buy the dip', { kind: 'alert', symbol: 'AAPL', message: 'buy the dip' }],
    ['/alert ES=F >= $4,500', { kind: 'alert', symbol: 'ES=F', operator: 'GT', threshold: 4500 }],
    ['/alert ???', { kind: 'alert' }],
    ['/sec AAPL', { kind: null }],
  ])('%j', (text, want) => expect(parseQuickAction(text)).toEqual(want));

  it('"/template" with a persona is left to the persona command', () => {
    expect(paletteQuickAction('/template analyst')).toBeNull();
    expect(paletteQuickAction('/template macro')).toEqual({ kind: 'template', templateId: 'macro' });
    expect(paletteQuickAction('/template')).toEqual({ kind: 'template' });
    expect(paletteQuickAction('/sec')).toBeNull();
  });

  it.each([
    ['/alert tsla > 250 breakout', 'en', 'Set alert TSLA > 250 — breakout'],
    ['/alert tsla crosses-up -5', 'en', 'Set alert TSLA crosses up — Type a numeric threshold'],
    ['/alert tsla', 'es', 'Crear alerta TSLA — Elige un operador (>, <, change>…)'],
    ['/alert', 'en', 'Type a symbol after /alert'],
    ['/alert eth-usd pct< 3', 'en', 'Set alert ETH-USD day % < 3'],
    ['/note aapl', 'es', 'Añadir nota para AAPL'],
    ['/note', 'en', 'Add note'],
    ['/tpl macro', 'es', 'Aplicar plantilla macro'],
    ['/tpl', 'en', 'Open template picker'],
    ['/wl', 'es', 'Añadir a la watchlist'],
    ['/help', 'en', 'Slash commands'],
  ] as const)('preview of %j (%s)', (text, lang, want) => {
    const t = vi.fn((key: string, params?: Record<string, string | number>) => translate(key, params, lang));
    expect(quickPreview(parseQuickAction(text)!, t)).toBe(want);
  });
});
