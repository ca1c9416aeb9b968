// The preset desks: a dashboard layout and a seed list for the watchlist each.
import type { Language } from '../../core/i18n/types';
import { defaultLayoutSet } from '../dashboard/grid/layouts';
import type { LayoutItem, LayoutSet } from '../dashboard/grid/layoutTypes';
import { widgetShortName, type WidgetId } from '../dashboard/grid/registry';

export type TemplateId = 'macro' | 'crypto';

export interface DashboardTemplate {
  id: TemplateId;
  name: string;
  nameEs: string;
  description: string;
  descriptionEs: string;
  icon: string;
  preferredWatchlistSeed: readonly string[];
  /** 12-column placements, in the order the desk lists them. */
  layout: readonly LayoutItem[];
}

const at = (i: WidgetId, x: number, y: number, w: number, h: number, minW: number, minH: number): LayoutItem => ({
  i,
  x,
  y,
  w,
  h,
  minW,
  minH,
});

export const TEMPLATES: readonly DashboardTemplate[] = [
  {
    id: 'macro',
    name: 'Macro Desk',
    nameEs: 'Mesa de Macro',
    description: 'Yields, FX, energy and central-bank events at a glance.',
    descriptionEs: 'Tipos, divisas, energía y bancos centrales de un vistazo.',
    icon: 'Globe',
    preferredWatchlistSeed: ['^GSPC', '^VIX', '^TNX', 'DX-Y.NYB', 'GC=F', 'CL=F', 'EURUSD=X'],
    layout: [
      at('macro-dashboard', 0, 0, 12, 6, 6, 5),
      at('global-markets', 0, 6, 12, 5, 6, 5),
      at('treasury-yields', 0, 11, 4, 5, 2, 4),
      at('commodities-forex', 4, 11, 4, 5, 3, 4),
      at('energy-panel', 8, 11, 4, 5, 3, 4),
      at('economic-events', 0, 16, 4, 6, 2, 4),
      at('fomc-countdown', 4, 16, 4, 6, 2, 4),
      at('news', 8, 16, 4, 6, 2, 4),
    ],
  },
  {
    id: 'crypto',
    name: 'Crypto Trader',
    nameEs: 'Mesa Cripto',
    description: 'Majors, on-chain TVL, fear & greed, prediction markets.',
    descriptionEs: 'Majors, TVL on-chain, fear & greed y mercados de predicción.',
    icon: 'Bitcoin',
    preferredWatchlistSeed: ['BTC-USD', 'ETH-USD', 'SOL-USD', 'AVAX-USD', 'LINK-USD'],
    layout: [
      at('crypto', 0, 0, 3, 4, 2, 3),
      at('crypto-fear-greed', 3, 0, 3, 4, 2, 3),
      at('tv-widgets', 6, 0, 6, 10, 4, 6),
      at('onchain-panel', 0, 4, 6, 10, 6, 9),
      at('prediction-markets', 0, 14, 6, 6, 2, 4),
      at('news', 6, 10, 6, 10, 2, 4),
      at('global-markets', 0, 20, 12, 5, 6, 5),
    ],
  },
];

export function findTemplate(id: string): DashboardTemplate | undefined {
  return TEMPLATES.find((t) => t.id === id);
}

/** The layout set a template stands for: `lg` as listed, `md` two per row, `sm` stacked. */
export function expandTemplateLayout(template: Pick<DashboardTemplate, 'layout'>): LayoutSet {
  return defaultLayoutSet(template.layout);
}

export function templateName(t: DashboardTemplate, lang: Language): string {
  return lang === 'es' ? t.nameEs : t.name;
}

export function templateDescription(t: DashboardTemplate, lang: Language): string {
  return lang === 'es' ? t.descriptionEs : t.description;
}

export const MAX_CARD_CHIPS = 6;

/** The chips of a desk card: up to six names, then "+{k}" for the rest. */
export function cardChips(layout: readonly Pick<LayoutItem, 'i'>[], lang: Language): { names: string[]; more: number } {
  return {
    names: layout.slice(0, MAX_CARD_CHIPS).map((item) => widgetShortName(item.i, lang)),
    more: Math.max(0, layout.length - MAX_CARD_CHIPS),
  };
}
