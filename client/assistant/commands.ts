// Analyst commands: canned questions that force a particular agent. The composer's slash
// menu completes their triggers; the command palette runs them.
import type { AgentId, Persona } from './types';

export interface AnalystCommand {
  trigger: string;
  /** Number of symbol arguments; "2+" takes two or more. */
  args: 0 | 1 | '2+';
  label: string;
  hint: string;
  agent: AgentId | null;
  question: (symbols: string[]) => string;
}

export const ANALYST_COMMANDS: readonly AnalystCommand[] = [
  {
    trigger: 'sec',
    args: 1,
    label: '/sec <SYMBOL>',
    hint: 'Recent SEC filings + risk factors',
    agent: 'sec',
    question: ([s]) =>
      `Summarize the most recent SEC filings for ${s}. Focus on 10-K risk factors, 8-K events, and any insider Form 4 activity.`,
  },
  {
    trigger: 'insiders',
    args: 1,
    label: '/insiders <SYMBOL>',
    hint: 'Insider + politician trades',
    agent: 'insider',
    question: ([s]) =>
      `Show me recent insider trades and Congressional disclosures for ${s}. Highlight unusual buying or selling patterns.`,
  },
  {
    trigger: 'congress',
    args: 1,
    label: '/congress <SYMBOL>',
    hint: 'STOCK Act disclosures',
    agent: 'politics',
    question: ([s]) => `What members of Congress have traded ${s} in the past 90 days? Show buys and sells with dates.`,
  },
  {
    trigger: 'compare',
    args: '2+',
    label: '/compare <A> <B> [<C>...]',
    hint: 'Side-by-side asset comparison',
    agent: 'comparison',
    question: (symbols) =>
      `Compare ${symbols.join(' vs ')} side by side. Cover valuation (P/E, EV/EBITDA), growth, margins, and recent price action.`,
  },
  {
    trigger: 'fa',
    args: 1,
    label: '/fa <SYMBOL>',
    hint: 'Buffett-style fundamentals',
    agent: 'fundamentals_investor',
    question: ([s]) => `Run a Buffett-style fundamental analysis on ${s}. Cover moat, ROIC, free cash flow, and intrinsic value.`,
  },
  {
    trigger: 'earnings',
    args: 1,
    label: '/earnings <SYMBOL>',
    hint: 'EPS surprise + guidance',
    agent: 'earnings_analyst',
    question: ([s]) =>
      `Analyze ${s}'s most recent earnings: EPS surprise vs consensus, guidance delta, and analyst revisions since the print.`,
  },
  {
    trigger: 'macro',
    args: 0,
    label: '/macro',
    hint: 'Fed + yield curve + inflation',
    agent: 'macro_fomc',
    question: () =>
      'Give me a macro snapshot: Fed funds expectations, yield curve shape, inflation trajectory, and key upcoming Fed events.',
  },
  {
    trigger: 'template',
    args: 1,
    label: '/template <analyst|trader|pm>',
    hint: 'Switch chat persona',
    agent: null,
    question: () => '',
  },
];

export const SLASH_MENU_LIMIT = 6;

/** The composer's slash menu: commands whose trigger begins with the first word after "/". */
export function slashMenuItems(text: string): AnalystCommand[] {
  const trimmed = text.trim();
  if (!trimmed.startsWith('/')) return [];
  const word = (trimmed.slice(1).split(/\s+/)[0] ?? '').toLowerCase();
  return ANALYST_COMMANDS.filter((c) => c.trigger.startsWith(word)).slice(0, SLASH_MENU_LIMIT);
}

export const PERSONAS: readonly Persona[] = ['analyst', 'trader', 'pm'];

export function isPersona(value: unknown): value is Persona {
  return typeof value === 'string' && (PERSONAS as readonly string[]).includes(value);
}

export const PERSONA_LINES: Record<Persona, string> = {
  analyst: '[Persona: analyst — bullets densos, sources visibles, valuation-first]',
  trader: '[Persona: trader — entry/exit/stop levels, momentum, no thesis essays]',
  pm: '[Persona: PM — risk-adjusted, position-sizing, correlation-aware]',
};
