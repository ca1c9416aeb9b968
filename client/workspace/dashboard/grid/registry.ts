// The dashboard's widgets as the grid sees them, composed from each widget's declaration
// (widgets/<id>/widget.ts) in the catalogue's order. Plain data: bodies load through `widgetLoaders`.
import { registerTexts } from '../../../core/i18n';
import type { Language, TextTable } from '../../../core/i18n/types';
import { WIDGETS } from '../widgets/catalog';
import { inLanguage, type AiMenu, type RefreshRule, type WidgetDeclaration } from '../widgets/define';
import type { LayoutItem } from './layoutTypes';

export type { RefreshRule } from '../widgets/define';

/** A widget id of the catalogue: a typo does not compile. */
export type WidgetId = (typeof WIDGETS)[number]['id'];

export interface WidgetEntry {
  id: WidgetId;
  /** The English title (logs and reports); `widgetTitle` gives the shown one. */
  title: string;
  /** Geometry in the 12-column layout. */
  layout: Omit<LayoutItem, 'i'> & { minW: number; minH: number };
  shippedIn?: string;
  transparent?: boolean;
  refresh: RefreshRule;
  aiMenu?: AiMenu;
  built: boolean;
}

function entryOf(d: WidgetDeclaration<WidgetId>): WidgetEntry {
  const [x, y] = d.at;
  const [w, h] = d.size;
  const [minW, minH] = d.min;
  const out: WidgetEntry = { id: d.id, title: d.title.en, layout: { x, y, w, h, minW, minH }, refresh: d.refresh, built: Boolean(d.body) };
  if (d.shippedIn) out.shippedIn = d.shippedIn;
  if (d.transparent) out.transparent = true;
  if (d.aiMenu) out.aiMenu = d.aiMenu;
  return out;
}

export const WIDGET_REGISTRY: readonly WidgetEntry[] = WIDGETS.map(entryOf);

const declarations: ReadonlyMap<string, WidgetDeclaration<WidgetId>> = new Map(WIDGETS.map((d) => [d.id, d]));
const byId: ReadonlyMap<string, WidgetEntry> = new Map(WIDGET_REGISTRY.map((s) => [s.id, s]));

export function widgetEntry(id: string): WidgetEntry | undefined {
  return byId.get(id);
}

/** The title shown for a widget in a language; an unknown id reads as itself. */
export function widgetTitle(id: string, lang: Language): string {
  const d = declarations.get(id);
  return d ? inLanguage(d.title, lang) : id;
}

/** A widget's short name for desk cards; an id without one reads with its hyphens as spaces. */
export function widgetShortName(id: string, lang: Language): string {
  const d = declarations.get(id);
  return d ? inLanguage(d.short, lang) : id.replace(/-/g, ' ');
}

/** Names of the inner crash frames some bodies draw around their own parts. */
export const INNER_FRAME_NAMES: Readonly<Record<string, string>> = Object.assign({}, ...WIDGETS.map((d) => d.innerFrames ?? {}));

// Every widget's texts under "widgets.{id}": its title, its short name and its body's own.
function widgetTexts(lang: Language): { widgets: TextTable } {
  return {
    widgets: Object.fromEntries(
      WIDGETS.map((d) => [d.id, { ...d.texts?.[lang], title: inLanguage(d.title, lang), short: inLanguage(d.short, lang) }]),
    ),
  };
}
registerTexts('widgets', { en: widgetTexts('en'), es: widgetTexts('es') });

export const PIN_PREFIX = 'pin:';

/** Geometry of the k-th visible pin's widget. */
export function pinLayout(pinId: string, k: number): LayoutItem {
  return { i: PIN_PREFIX + pinId, x: k % 2 === 0 ? 0 : 6, y: 113 + 7 * Math.floor(k / 2), w: 6, h: 7, minW: 3, minH: 5 };
}

/** Registry entries as 12-column layout items. */
export function registryItems(entries: readonly WidgetEntry[] = WIDGET_REGISTRY): LayoutItem[] {
  return entries.map((s) => ({ i: s.id, ...s.layout }));
}
