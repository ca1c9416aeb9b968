// Data-vendor names never reach the screen: each becomes the kind of data it supplies.

const RULES: Array<[string[], string]> = [
  [['unusual whales', 'unusualwhales'], 'options-flow data'],
  [['quiver quant', 'quiverquant', 'quiver'], 'congressional & insider data'],
  [['openinsider'], 'insider-filing data'],
  [['capitol trades', 'capitoltrades'], 'congressional-disclosure data'],
  [['defi llama', 'defillama', 'etherscan', 'moralis'], 'on-chain data'],
  [['eodhd', 'polygon(?:\\.io)?', 'massive', 'alpaca', 'coingecko'], 'market data'],
  [['benzinga'], 'news data'],
  [['financial modeling prep', 'fmp'], 'fundamentals data'],
  [['finra'], 'short-interest data'],
  [['oecd'], 'macro data'],
  [['openai', 'grok', 'xai'], 'the AI model'],
  [['snaptrade'], 'the brokerage connection'],
];

// The spaces inside a name match any run of white space, or none.
const PATTERNS: Array<[RegExp, string]> = RULES.map(([names, replacement]) => [
  new RegExp(`\\b(?:${names.map((n) => n.replace(/ /g, '\\s*')).join('|')})\\b`, 'gi'),
  replacement,
]);

export function redactVendors(text: string | null | undefined): string {
  if (!text) return '';
  let out = text;
  for (const [re, replacement] of PATTERNS) out = out.replace(re, replacement);
  return out;
}
