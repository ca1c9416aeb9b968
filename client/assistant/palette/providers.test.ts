import { describe, expect, it } from 'vitest';
import { translate } from '../../core/i18n';
import type { AssetRef, AssetType } from '../../shared/asset/assetRef';
import { InstrumentIndex, instrumentScore } from './instrumentIndex';
import { rankItems, type Named, type ProviderEnv } from './providers';
import type { PaletteContext } from './types';

const ref = (symbol: string, name: string, type: AssetType = 'STOCK'): AssetRef => ({ symbol, name, type });
const UNIVERSE = [
  ref('AAPL', 'Apple Inc.'),
  ref('NVDA', 'NVIDIA Corporation'),
  ref('BAC', 'Bank of America Corporation'),
  ref('AMD', 'Advanced Micro Devices, Inc.'),
  ref('BTC-USD', 'Bitcoin', 'CRYPTO'),
  ref('^GSPC', 'S&P 500 Index'),
  ref('NVDL', 'GraniteShares 2x Long NVDA'),
];

function env(over: Partial<ProviderEnv> = {}): ProviderEnv {
  const instruments = new InstrumentIndex();
  instruments.add(UNIVERSE);
  const none = (): Named[] => [];
  return { t: (k, p) => translate(k, p, 'en'), instruments, workspaces: none, widgets: none, panels: none, ...over };
}
const top = (text: string, e = env(), n = 4) => rankItems(text, e).slice(0, n).map((i) => [i.id, i.label, i.score]);

describe('instrument ranking', () => {
  it.each([
    ['nvd', [['asset:NVD:overview', 'Open NVD', 1000], ['asset:NVDA:overview', 'NVDA · NVIDIA Corporation', 799], ['asset:NVDL:overview', 'NVDL · GraniteShares 2x Long NVDA', 799]]],
    // A word that is no known instrument goes below a name that begins with the text.
    ['apple', [['asset:AAPL:overview', 'AAPL · Apple Inc.', 745], ['asset:APPLE:overview', 'Open APPLE', 744]]],
    ['bank of america', [['asset:BAC:overview', 'BAC · Bank of America Corporation', 738], ['asset:BANK:overview', 'Open BANK', 737]]],
    // ...but not below a name that merely contains it, nor for a short text (a likely ticker).
    ['micro dev', [['asset:MICRO:overview', 'Open MICRO', 1000], ['asset:AMD:overview', 'AMD · Advanced Micro Devices, Inc.', 692]]],
    ['ban', [['asset:BAN:overview', 'Open BAN', 1000], ['asset:BAC:overview', 'BAC · Bank of America Corporation', 726]]],
    ['bitcoin', [['asset:BTC-USD:overview', 'Open BTC-USD', 1000]]],
  ])('%j', (text, want) => {
    expect(top(text, env(), want.length)).toEqual(want);
  });

  it('a symbol the index knows opens with its real kind and name, keeping the command row', () => {
    const calls: unknown[] = [];
    const ctx = { openAsset: (...a: unknown[]) => calls.push(a) } as unknown as PaletteContext;
    const [first] = rankItems('btc-usd', env());
    expect([first.id, first.label, first.score]).toEqual(['asset:BTC-USD:overview', 'Open BTC-USD', 1000]);
    void first.run(ctx);
    void rankItems('spx', env())[0].run(ctx);
    expect(calls).toEqual([
      [{ symbol: 'BTC-USD', name: 'Bitcoin', type: 'CRYPTO' }, 'overview'],
      [{ symbol: '^GSPC', name: 'S&P 500 Index', type: 'STOCK' }, 'overview'],
    ]);
  });

  it('narrowing from the previous keystroke finds exactly what a fresh search finds', () => {
    const names = ['Alpha', 'Beta Gamma', 'Delta Air', 'Alphabet Inc.', 'Gamma Ray', 'Abacus', 'Zeta Bank', 'Bank Alpha'];
    const many: AssetRef[] = [];
    for (let i = 0; i < 400; i++) many.push(ref(`S${i.toString(36).toUpperCase()}`, `${names[i % names.length]} ${i}`));
    const typed = new InstrumentIndex();
    typed.add(many);
    // Typing on, deleting back to a prefix, and starting over.
    for (const text of ['al', 'alp', 'alph', 'alpha b', 'alpha ba', 'alp', 'alpha', 'b', 'ba', 'ban', 'bank a', 'ba', 's1', 's1z', 'a&', 'a']) {
      const fresh = new InstrumentIndex();
      fresh.add(many);
      expect(typed.search(text, 15)).toEqual(fresh.search(text, 15));
    }
    // Against scoring every instrument and sorting them all.
    const reference = (text: string) =>
      many
        .map((r) => ({ ref: { ...r }, score: instrumentScore(text, r.symbol.toLowerCase(), r.name.toLowerCase()) }))
        .filter((m) => m.score > 0)
        .sort((a, b) => b.score - a.score || a.ref.symbol.length - b.ref.symbol.length || (a.ref.symbol < b.ref.symbol ? -1 : 1))
        .slice(0, 15);
    for (const text of ['s', 'a', 'b', 's1', 'alpha', 'g', 'x']) {
      const fresh = new InstrumentIndex();
      fresh.add(many);
      expect(fresh.search(text, 15)).toEqual(reference(text));
    }
    // New instruments arriving between keystrokes are not missed.
    typed.search('zz', 15);
    typed.add([ref('ZZZ', 'Zzz Corp')]);
    expect(typed.search('zzz', 15).map((m) => m.ref.symbol)).toEqual(['ZZZ']);
  });

  it('every positive score keeps the characters in order (what narrowing relies on)', () => {
    for (const [q, sym, name] of [
      ['ab', 'xab', 'q'],
      ['app', 'aapl', 'apple inc.'],
      ['inc', 'aapl', 'apple inc.'],
      ['a i', 'aapl', 'apple inc.'],
    ]) {
      expect(instrumentScore(q, sym, name)).toBeGreaterThan(0);
    }
    expect(instrumentScore('zq', 'aapl', 'apple inc.')).toBe(0);
    expect(instrumentScore('lpa', 'aapl', 'apple')).toBe(0);
  });
});

describe('other providers', () => {
  it('workspaces, widgets and open tabs by name; "/ws" lists the workspaces the name could mean', () => {
    const e = env({
      workspaces: () => [{ id: 'ws-1', name: 'Macro desk', active: true }, { id: 'ws-2', name: 'Crypto' }],
      widgets: () => [{ id: 'treasury-yields', name: 'Treasury Yields' }],
      panels: () => [{ id: 'STOCK-TSLA', name: 'TSLA' }],
    });
    expect(top('macro desk', e, 2)).toEqual([
      ['workspace:ws-1', 'Macro desk', 836],
      ['asset:MACRO:overview', 'Open MACRO', 835],
    ]);
    expect(rankItems('macro desk', e)[0].hint).toBe('Current workspace');
    expect(top('treasury', e, 1)).toEqual([['widget:treasury-yields', 'Treasury Yields', 594]]);
    expect(top('tsla', e, 2)).toEqual([
      ['asset:TSLA:overview', 'Open TSLA', 1000],
      ['panel:STOCK-TSLA', 'TSLA', 792],
    ]);
    expect(top('/ws cry', e, 2)).toEqual([
      ['slash:ws:cry', '/ws cry', 1000],
      ['workspace:ws-2', 'Crypto', 710],
    ]);
    expect(rankItems('/sec', e).some((i) => i.kind !== 'slash')).toBe(false);
  });
});
