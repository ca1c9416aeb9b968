// Hands one filing to the analyst: a new chat tab with the stock as context, "{title} - {symbol}"
// as what the user reads and the filing's facts, after the on-screen summary, as what the model reads.
import type { AnalysisTargets } from '../../analysis/run';
import { buildOnScreenSummary } from '../../analysis/summary';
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

type Targets = Pick<AnalysisTargets, 'chat' | 'layout' | 'newestEntry' | 'now'>;

export async function analyzeFiling(filing: Filing, title: string, symbol: string, targets?: Targets): Promise<void> {
  const t = targets ?? (await import('../../analysis/targets')).appTargets();
  if (t.layout.chatCollapsed) t.layout.toggleChat();
  t.chat.newTab();
  if (symbol) t.chat.addContext({ symbol, type: 'STOCK', name: symbol });
  const summary = symbol ? buildOnScreenSummary(t.newestEntry(symbol), symbol, 'STOCK', { now: t.now() }) : null;
  const { shown, content } = filingMessage(filing, title, symbol, summary);
  return t.chat.sendMessage(shown, shown, content);
}
