// The docking area's tab kinds, each declared once: identity (panel id, view and header kinds,
// panel title), the header's label and icon, the view and the text shown while it loads. A kind
// without a view is not built yet and its tab says so. The panel id is a tab's identity: at most
// one tab per id.
import type { ComponentType } from 'react';
import { registerTexts } from '../../core/i18n';
import type { Language } from '../../core/i18n/types';
import { lookup } from '../../core/i18n/translate';
import { ASSET_TAB, parseAssetTabRecord, type TabRecord } from '../../shared/tabs/tabKinds';
import { DashboardHost } from '../views/DashboardHost';

export interface TabViewProps {
  tabId: string;
  params: Record<string, unknown>;
}

type ViewLoader = () => Promise<{ default: ComponentType<TabViewProps> }>;

interface TabKindDeclaration {
  id: string;
  component: string;
  tabComponent: string;
  /** The panel title the docking layout stores. */
  title: string;
  /** The header's label (Spanish falls back to English); `key` names a text another feature registers. */
  label: { en: string; es?: string; key?: string };
  /** 16 × 16 stroke path. */
  icon: string;
  statusDot?: boolean;
  /** Drawn at once (the dashboard) or loaded on first show; neither while not built. */
  view?: ComponentType<TabViewProps>;
  load?: ViewLoader;
  loading: { en: string; es: string };
}

const kind = <const K extends TabKindDeclaration>(k: K) => k;

export const FIXED_TABS = {
  dashboard: kind({
    id: 'dashboard',
    component: 'dashboard',
    tabComponent: 'dashboardTab',
    title: 'Dashboard',
    label: { en: 'Dashboard' },
    icon: 'M2 2h5v5H2zM9 2h5v3H9zM9 7h5v7H9zM2 9h5v5H2z',
    view: DashboardHost,
    loading: { en: 'Loading dashboard…', es: 'Cargando el panel…' },
  }),
  settings: kind({
    id: 'settings',
    component: 'settings',
    tabComponent: 'settingsTab',
    title: 'Settings',
    label: { en: 'Settings' },
    icon: 'M8 5a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM7 1h2v2H7zM7 13h2v2H7zM1 7h2v2H1zM13 7h2v2h-2z',
    loading: { en: 'Loading settings…', es: 'Cargando ajustes…' },
  }),
  status: kind({
    id: 'status',
    component: 'status',
    tabComponent: 'statusTab',
    title: 'Status',
    label: { en: 'Status' },
    icon: 'M1 8h3l2-5 4 10 2-5h3',
    loading: { en: 'Loading status…', es: 'Cargando estado…' },
  }),
  portfolio: kind({
    id: 'portfolio',
    component: 'portfolio',
    tabComponent: 'portfolioTab',
    title: 'Portfolio',
    label: { en: 'Portfolio' },
    icon: 'M2 5h12v8H2zM6 3h4v2H6z',
    loading: { en: 'Loading portfolio…', es: 'Cargando cartera…' },
  }),
  botPortfolio: kind({
    id: 'bot-portfolio',
    component: 'botPortfolio',
    tabComponent: 'botPortfolioTab',
    title: 'AI Portfolio',
    label: { en: 'AI Portfolio', key: 'botPortfolio.tab.title' },
    icon: 'M3 5h10v8H3zM8 2v3M6 9h.01M10 9h.01',
    statusDot: true,
    loading: { en: 'Loading AI portfolio…', es: 'Cargando cartera IA…' },
  }),
  earningsCalendar: kind({
    id: 'earnings-calendar',
    component: 'earningsCalendar',
    tabComponent: 'earningsCalendarTab',
    title: 'Earnings Calendar',
    label: { en: 'Earnings' },
    icon: 'M2 3h12v11H2zM2 6h12M5 1v3M11 1v3',
    loading: { en: 'Loading earnings calendar…', es: 'Cargando calendario de resultados…' },
  }),
} as const;

/** Asset tabs: one per asset, the panel id "{TYPE}-{SYMBOL}", the symbol as title and label. */
export const ASSET_KIND = {
  ...ASSET_TAB,
  icon: 'M1 12l4-4 3 3 6-7',
  // Through the research entry on first use: the entry reaches back to the workspace.
  load: (() => import('../../research').then((m) => m.loadAssetView())) as ViewLoader,
  loading: { en: 'Loading asset…', es: 'Cargando activo…' },
} as const;

export type FixedTabKind = keyof typeof FIXED_TABS;
export type TabComponent = (typeof FIXED_TABS)[FixedTabKind]['component'] | typeof ASSET_KIND.component;
export type TabHeaderComponent = (typeof FIXED_TABS)[FixedTabKind]['tabComponent'] | typeof ASSET_KIND.tabComponent;

type AnyKind = TabKindDeclaration | typeof ASSET_KIND;
const FIXED: readonly TabKindDeclaration[] = Object.values(FIXED_TABS);
const FIXED_BY_ID: ReadonlyMap<string, TabKindDeclaration> = new Map(FIXED.map((t) => [t.id, t]));
const BY_COMPONENT: ReadonlyMap<string, AnyKind> = new Map<string, AnyKind>([...FIXED.map((t) => [t.component, t] as const), [ASSET_KIND.component, ASSET_KIND]]);
const BY_HEADER: ReadonlyMap<string, AnyKind> = new Map<string, AnyKind>([...FIXED.map((t) => [t.tabComponent, t] as const), [ASSET_KIND.tabComponent, ASSET_KIND]]);

export const TAB_COMPONENTS = [...BY_COMPONENT.keys()] as TabComponent[];
export const TAB_HEADER_COMPONENTS = [...BY_HEADER.keys()] as TabHeaderComponent[];

export function tabKindOf(component: string): AnyKind | undefined {
  return BY_COMPONENT.get(component);
}

export function isTabKindBuilt(kind: FixedTabKind): boolean {
  const t: TabKindDeclaration = FIXED_TABS[kind];
  return Boolean(t.view ?? t.load);
}

/** The header's label: the symbol for an asset tab, the kind's label otherwise. */
export function tabHeaderLabel(tabComponent: string, title: string | undefined, lang: Language): string {
  const t = BY_HEADER.get(tabComponent);
  if (!t || !('label' in t)) return title ?? '';
  return (t.label.key && lookup(lang, t.label.key)) || (lang === 'es' ? t.label.es : undefined) || t.label.en;
}

export function tabHeaderIcon(tabComponent: string): string {
  return (BY_HEADER.get(tabComponent) ?? ASSET_KIND).icon;
}

export function tabHasStatusDot(tabComponent: string): boolean {
  const t = BY_HEADER.get(tabComponent);
  return Boolean(t && 'statusDot' in t && t.statusDot);
}

/** Whether a panel id names one of the known kinds (only those are saved). */
export function isKnownTabId(id: string): boolean {
  return FIXED_BY_ID.has(id) || parseAssetTabRecord({ id }) !== null;
}

export function fixedTabRecord(kind: FixedTabKind): TabRecord {
  const t = FIXED_TABS[kind];
  return { id: t.id, component: t.component, tabComponent: t.tabComponent, title: t.title, params: {} };
}

/**
 * A saved record made fit to add again, or null when it no longer parses. The kind is taken
 * from the id, so a record saved by an older build with other view names still restores.
 */
export function parseTabRecord(v: unknown): TabRecord | null {
  if (!v || typeof v !== 'object') return null;
  const { id } = v as Record<string, unknown>;
  const fixed = typeof id === 'string' ? FIXED_BY_ID.get(id) : undefined;
  if (fixed) return { id: fixed.id, component: fixed.component, tabComponent: fixed.tabComponent, title: fixed.title, params: {} };
  return parseAssetTabRecord(v);
}

// The texts each kind shows while its view loads or says it is not built yet.
const loadingTexts = (lang: 'en' | 'es') =>
  Object.fromEntries([...BY_COMPONENT].map(([component, t]) => [component, { loading: t.loading[lang] }]));
registerTexts('tabKinds', {
  en: { tabKinds: { comingSoon: 'Coming soon', ...loadingTexts('en') } },
  es: { tabKinds: { comingSoon: 'Próximamente', ...loadingTexts('es') } },
});
