import { defineWidget } from '../define';

export default defineWidget({
  id: 'news',
  title: { en: 'News Feed' },
  short: { en: 'News', es: 'Noticias' },
  at: [3, 36],
  size: [3, 7],
  min: [2, 5],
  refresh: { kind: 'custom', note: 'feed with the full refresh; timeline 5 min; filter change' },
  aiMenu: 'company-fundamentals',
});
