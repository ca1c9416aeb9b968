// Shapes shared by the palette's command language, its providers and its view.
import type { AssetSection, FocusWidget } from '../../core/events/appEvents';
import type { AssetRef } from '../../shared/asset/assetRef';
import type { AgentId, Persona } from '../types';

/** "asset", "global" and "slash" come from the command language; the rest from the other providers. */
export type PaletteKind = 'asset' | 'global' | 'slash' | 'workspace' | 'widget' | 'panel';

export interface PaletteItem {
  kind: PaletteKind;
  id: string;
  label: string;
  hint: string;
  score: number;
  /**
   * Usage rows and commands that still need their arguments: choosing one runs nothing, the
   * input takes `complete` instead so the user can type what is missing.
   */
  inert?: { complete: string };
  run(ctx: PaletteContext): void | Promise<unknown>;
}

export type ForgetRequest = { all: true } | { symbol: string };

/** What a palette action may do. */
export interface PaletteContext {
  openAsset(asset: Pick<AssetRef, 'symbol' | 'name' | 'type'>, section?: AssetSection): void;
  openDashboard(): void;
  openPortfolio(): void;
  openEarnings(): void;
  openSettings(): void;
  openStatus(): void;
  openEconomicCalendar(): void;
  openWorldEquityIndex(): void;
  sendChat(text: string, agent?: AgentId | null): void | Promise<unknown>;
  setPersona(persona: Persona): void;
  focusWidget(widget: FocusWidget, extra?: { symbol?: string; market?: string }): void;
  switchWorkspaceByName(name: string): void;
  openCreateWorkspace(): void;
  memoryForget(request: ForgetRequest): void;
  openInsiderHistory(name: string): void;
  openTemplates(): void;
  /** Brings a dashboard widget into view (the registry's widgets). */
  showWidget(id: string): void;
  /** Activates an open docking tab. */
  activatePanel(id: string): void;
  /** Applies a dashboard template, seeding an empty watchlist. */
  applyTemplate(id: string): void;
}

export type QuickKind = 'alert' | 'note' | 'template' | 'watchlist' | 'help';
export type AlertOperator = 'GT' | 'LT' | 'CROSSES_UP' | 'CROSSES_DN' | 'CHANGE_GT' | 'CHANGE_LT';

export interface QuickAction {
  kind: QuickKind | null;
  symbol?: string;
  operator?: AlertOperator;
  threshold?: number;
  message?: string;
  templateId?: string;
}
