// Hands one filing to the analyst: a new chat tab with the stock as context, "{title} - {symbol}"
// as what the user reads and the filing's facts, after the on-screen summary, as what the model reads.
import { chatStore } from '../../../assistant/instance';
import { LayoutStore } from '../../../workspace/layoutStore';
import { buildOnScreenSummary } from '../../analysis/summary';
import { newestPanelCacheEntry } from '../../asset/panelCache';
import type { Filing } from './filings';

export interface FilingMessage {
  shown: string;
  content: string;
}

export function filingMessage(filing: Filing, title: string, symbol: string, summary: string | null): FilingMessage {
  const subject = symbol || 'this company';
  const question =
    `Analyze ${subject} SEC filing: Form ${filing.form} — ${title}, filed ${filing.filedDate ?? 'unknown'}` +
    ` (accession: ${filing.accessionNo ?? 'unknown'}). Key takeaways, risks, and implications?`;
  return {
    shown: symbol ? `${title} - ${symbol}` : title,
    content: symbol && summary ? `${summary}\n\n${question}` : question,
  };
}

export function analyzeFiling(filing: Filing, title: string, symbol: string, now: number = Date.now()): Promise<void> {
  const layout = LayoutStore.getState();
  if (layout.chatCollapsed) layout.toggleChat();
  const chat = chatStore.getState();
  chat.newTab();
  if (symbol) chat.addContext({ symbol, type: 'STOCK', name: symbol });
  const summary = symbol ? buildOnScreenSummary(newestPanelCacheEntry(symbol), symbol, 'STOCK', { now }) : null;
  const { shown, content } = filingMessage(filing, title, symbol, summary);
  return chatStore.getState().sendMessage(shown, shown, content);
}
