// The one reader of politician-trade answers. The endpoint is read with two vocabularies
// (officialName/transactionType and politician/type), bare or wrapped in `data`; every caller
// goes through here so both forms give the same trade.
import { isObj, listOf, text } from './model';

export type Party = 'D' | 'R' | 'I' | 'other';

export interface PoliticianTrade {
  officialName: string;
  /** As sent ("Democrat", "Republican", …), empty when absent. */
  party: string;
  partyCode: Party;
  transactionType: string;
  isPurchase: boolean;
  amount: string;
  /** First ten characters (YYYY-MM-DD), empty when absent. */
  transactionDate: string;
  chamber?: string;
  ticker?: string;
  assetName?: string;
  disclosureDate?: string;
}

export function partyCode(party: string | undefined): Party {
  const p = (party ?? '').trim().toLowerCase();
  if (p === 'd' || p.startsWith('democrat')) return 'D';
  if (p === 'r' || p.startsWith('republican')) return 'R';
  if (p === 'i' || p.startsWith('independent')) return 'I';
  return 'other';
}

const first = (o: Record<string, unknown>, ...keys: string[]) => {
  for (const k of keys) {
    const v = text(o[k]);
    if (v !== undefined) return v;
  }
  return undefined;
};

export function normalizePoliticianTrade(raw: unknown): PoliticianTrade | null {
  if (!isObj(raw)) return null;
  const officialName = first(raw, 'officialName', 'politician', 'name', 'representative');
  if (!officialName) return null;
  const party = first(raw, 'party') ?? '';
  const transactionType = first(raw, 'transactionType', 'type') ?? '';
  const trade: PoliticianTrade = {
    officialName,
    party,
    partyCode: partyCode(party),
    transactionType,
    isPurchase: /^(purchase|buy)\b/i.test(transactionType),
    amount: first(raw, 'amount') ?? '',
    transactionDate: (first(raw, 'transactionDate') ?? '').slice(0, 10),
  };
  const chamber = first(raw, 'chamber');
  const ticker = first(raw, 'ticker', 'symbol');
  const assetName = first(raw, 'assetName');
  const disclosureDate = first(raw, 'disclosureDate');
  if (chamber) trade.chamber = chamber;
  if (ticker) trade.ticker = ticker;
  if (assetName) trade.assetName = assetName;
  if (disclosureDate) trade.disclosureDate = disclosureDate.slice(0, 10);
  return trade;
}

/** Trades of an answer in either form (a list, or `{data}` / `{trades}` holding one). */
export function normalizePoliticianTrades(answer: unknown): PoliticianTrade[] {
  return listOf(answer, 'trades')
    .map(normalizePoliticianTrade)
    .filter((t): t is PoliticianTrade => t !== null);
}
