// What a dashboard widget says about itself, once, in its folder's widget.ts. Everything else
// (registry, texts, body loader, desk-card names, palette reach) is composed from these declarations.
import type { ComponentType } from 'react';
import type { BilingualTexts, Language, TextTable } from '../../../core/i18n/types';

/** When a widget's data is fetched again. */
export type RefreshRule =
  | { kind: 'interval'; everyMs: number }
  | 'dashboard' // prices every 15 s, full record every 180 s
  | 'dashboard-full' // only the 180 s full refresh
  | 'on-show' // on showing (and on demand where the widget offers it)
  | { kind: 'custom'; note: string };

export const every = (seconds: number): RefreshRule => ({ kind: 'interval', everyMs: seconds * 1000 });

/** The set of AI analyses a widget's header menu offers; widgets without one have no menu. */
export type AiMenu =
  | 'equity-structure'
  | 'heatmap'
  | 'company-fundamentals'
  | 'flow'
  | 'crypto'
  | 'personal-desk'
  | 'quick-compare'
  | 'insider-flow'
  | 'short-flow'
  | 'morning-brief'
  | 'options-flow'
  | 'open-interest'
  | 'dark-pool';

export type WidgetBodyComponent = ComponentType<{ widgetId: string }>;
export type WidgetLoader = () => Promise<{ default: WidgetBodyComponent }>;

/** A text in both languages; Spanish falls back to English where the product has no wording. */
export interface Bilingual {
  en: string;
  es?: string;
}

export interface WidgetDeclaration<Id extends string = string> {
  id: Id;
  /** Header, crash frame, removal dialog and settings menu. */
  title: Bilingual;
  /** The name on a desk card's chip. */
  short: Bilingual;
  /** Geometry in the 12-column layout: position, size, minimum size. */
  at: readonly [x: number, y: number];
  size: readonly [w: number, h: number];
  min: readonly [minW: number, minH: number];
  refresh: RefreshRule;
  /** Release date (year-month-day) that drives the "NEW" badge. */
  shippedIn?: string;
  /** No header and no frame; dragged by a thin strip at the top. */
  transparent?: boolean;
  aiMenu?: AiMenu;
  /** Names of the inner crash frames the body draws around its own parts. */
  innerFrames?: Readonly<Record<string, string>>;
  /** The body's own texts, looked up as "widgets.{id}.{key}". */
  texts?: BilingualTexts<TextTable>;
  /** The body, loaded on first show. Absent while the widget is not built: it says so. */
  body?: WidgetLoader;
}

export function defineWidget<const Id extends string>(declaration: WidgetDeclaration<Id>): WidgetDeclaration<Id> {
  return declaration;
}

export function inLanguage(text: Bilingual, lang: Language): string {
  return lang === 'es' ? (text.es ?? text.en) : text.en;
}
