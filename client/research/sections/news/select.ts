import type { PanelState } from '../../asset/types';

export type Sentiment = 'positive' | 'negative' | 'neutral';

export interface NewsItem {
  key: string;
  headline: string;
  source: string;
  createdAt: string | null;
  url: string | null;
  sentiment: Sentiment | null;
}

export interface NewsData {
  loading: boolean;
  items: NewsItem[];
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function readNews(raw: unknown): NewsItem[] {
  if (!Array.isArray(raw)) return [];
  const out: NewsItem[] = [];
  raw.forEach((e, i) => {
    if (!isObj(e) || !text(e.headline)) return;
    const first = Array.isArray(e.insights) && isObj(e.insights[0]) ? text(e.insights[0].sentiment).toLowerCase() : '';
    const url = text(e.url);
    out.push({
      key: `${text(e.id) || url || e.headline}-${i}`,
      headline: text(e.headline),
      source: text(e.source),
      createdAt: text(e.created_at) || null,
      url: /^https?:\/\//i.test(url) ? url : null,
      sentiment: first === 'positive' || first === 'negative' || first === 'neutral' ? first : null,
    });
  });
  return out;
}

/** Loading: the title and its loading line; items: the list; none (or timed out): absent. */
export function selectNews(state: PanelState): NewsData | null {
  const items = readNews(state.sources.news);
  if (items.length > 0) return { loading: false, items };
  if (state.loading.news && !state.unavailable.news) return { loading: true, items: [] };
  return null;
}
