// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLanguageOverride } from '../../core/i18n';
import { LayoutStore } from '../../workspace';
import { createPaletteContext } from './context';
import { paletteItems } from './language';
import type { PaletteTarget } from './notBuiltYet';

type Effect = string | [string, unknown];

const EVENTS = ['veko:toast', 'veko:focus-widget', 'veko:open-insider-history', 'veko:memory-forget', 'veko:focus-dashboard-view'];
const TABS = ['openDashboardTab', 'openSettingsTab', 'openPortfolioTab', 'openStatusTab', 'openEarningsCalendarTab'] as const;

let effects: Effect[];
let undo: Array<() => void>;

beforeEach(() => {
  effects = [];
  undo = [];
  for (const name of EVENTS) {
    const listen = (e: Event) => effects.push([name, (e as CustomEvent).detail]);
    window.addEventListener(name, listen);
    undo.push(() => window.removeEventListener(name, listen));
  }
  const real = LayoutStore.getState();
  LayoutStore.setState(Object.fromEntries(TABS.map((tab) => [tab, () => void effects.push(tab)])));
  undo.push(() => LayoutStore.setState(Object.fromEntries(TABS.map((tab) => [tab, real[tab]]))));
});
afterEach(() => {
  for (const u of undo) u();
  setLanguageOverride('auto');
});

function choose(text: string, id: string, built?: (target: PaletteTarget) => boolean): void {
  const item = paletteItems(text).find((i) => i.id === id);
  expect(item, `${id} for ${text}`).toBeDefined();
  void item!.run(createPaletteContext(built));
}

const COMING_SOON: Array<[string, string, PaletteTarget, Effect[]]> = [
  ['/history "Nancy Pelosi"', 'slash:history:Nancy Pelosi', 'widget:insider', ['openDashboardTab', ['veko:open-insider-history', { name: 'Nancy Pelosi' }]]],
  ['/insider tsla', 'slash:insider:TSLA', 'widget:insider', ['openDashboardTab', ['veko:focus-widget', { widget: 'insider', symbol: 'TSLA' }]]],
  ['/short gme', 'slash:short:GME', 'widget:short-volume', ['openDashboardTab', ['veko:focus-widget', { widget: 'short-volume', symbol: 'GME' }]]],
  ['/heatmap eu', 'slash:heatmap:eurostoxx50', 'widget:sector-heatmap', ['openDashboardTab', ['veko:focus-widget', { widget: 'sector-heatmap', market: 'eurostoxx50' }]]],
  ['heatmap', 'global:heatmap', 'widget:sector-heatmap', ['openDashboardTab', ['veko:focus-widget', { widget: 'sector-heatmap' }]]],
  ['settings', 'global:settings', 'tab:settings', ['openSettingsTab']],
  ['portfolio', 'global:portfolio', 'tab:portfolio', ['openPortfolioTab']],
  ['status', 'global:status', 'tab:status', ['openStatusTab']],
  ['earn', 'global:earnings', 'tab:earningsCalendar', ['openEarningsCalendarTab']],
  ['eco', 'global:eco', 'tab:earningsCalendar', ['openEarningsCalendarTab']],
  ['energy', 'global:energy', 'widget:energy-panel', ['openDashboardTab', ['veko:focus-widget', { widget: 'energy-panel' }]]],
  ['movers', 'global:movers', 'widget:movers', ['openDashboardTab', ['veko:focus-widget', { widget: 'movers' }]]],
];

describe('palette commands whose target is not built yet', () => {
  it.each(COMING_SOON)('%j says "Coming soon" and opens nothing', (text, id) => {
    choose(text, id);
    expect(effects).toEqual([['veko:toast', { kind: 'info', message: 'Coming soon' }]]);
  });

  it.each(COMING_SOON)('%j does its work once its target is built', (text, id, target, whenBuilt) => {
    choose(text, id, (t) => t === target);
    expect(effects).toEqual(whenBuilt);
  });

  it('says it in Spanish', () => {
    setLanguageOverride('es');
    choose('/insider tsla', 'slash:insider:TSLA');
    expect(effects).toEqual([['veko:toast', { kind: 'info', message: 'Próximamente' }]]);
  });

  it.each<[string, string, Effect[]]>([
    ['dash', 'global:dashboard', ['openDashboardTab']],
    ['wei', 'global:wei', ['openDashboardTab', ['veko:focus-dashboard-view', { view: 'world-equity-index' }]]],
    // The confirmation is the chat's: no placeholder settings tab comes along.
    ['/forget nvda', 'slash:forget:NVDA', [['veko:memory-forget', { symbol: 'NVDA' }]]],
  ])('%j, whose target is built, goes there without a word', (text, id, want) => {
    choose(text, id);
    expect(effects).toEqual(want);
  });
});
