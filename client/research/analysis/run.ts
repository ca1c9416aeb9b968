// Running an analysis: a new chat tab with the asset as context, the on-screen summary and the
// prompt as what the model reads, "{label} - {symbol}" as what the user sees.
import type { AssetRef } from '../../shared/asset/assetRef';
import type { AssetType, PanelCacheEntry } from '../asset/types';
import { analysisOf } from './catalogue';
import { buildPrompt } from './prompts';
import { buildOnScreenSummary } from './summary';

export interface AnalysisTargets {
  chat: {
    newTab(): void;
    addContext(asset: AssetRef): void;
    sendMessage(text: string, displayLabel?: string, llmContent?: string): Promise<void>;
  };
  layout: { chatCollapsed: boolean; toggleChat(): void };
  newestEntry(symbol: string): PanelCacheEntry | null;
  now(): number;
  /** The label the user reads in the chat (the interface language's). */
  label(id: string): string;
  yieldPercent?: (v: number) => number;
}

export interface AnalysisRequest {
  symbol: string;
  type: AssetType;
  /** The header passes the asset's name; a section button the symbol. */
  name: string;
  analysis: string;
}

/** The model's content: the summary (when there is one), a blank line, the prompt. */
export function analysisContent(req: AnalysisRequest, entry: PanelCacheEntry | null, now: number, yieldPercent?: (v: number) => number): string {
  const prompt = buildPrompt(req.analysis, req.symbol, req.type);
  const summary = buildOnScreenSummary(entry, req.symbol, req.type, { now, yieldPercent });
  return summary ? `${summary}\n\n${prompt}` : prompt;
}

export function runAnalysis(req: AnalysisRequest, t: AnalysisTargets): Promise<void> {
  if (t.layout.chatCollapsed) t.layout.toggleChat();
  t.chat.newTab();
  t.chat.addContext({ symbol: req.symbol, type: req.type, name: req.name });
  const content = analysisContent(req, t.newestEntry(req.symbol), t.now(), t.yieldPercent);
  const shown = `${t.label(analysisOf(req.analysis).id)} - ${req.symbol}`;
  return t.chat.sendMessage(shown, shown, content);
}
