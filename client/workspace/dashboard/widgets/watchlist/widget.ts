import { defineWidget } from '../define';

export default defineWidget({
  id: 'watchlist',
  title: { en: 'Watchlist' },
  short: { en: 'Watchlist', es: 'Lista' },
  at: [9, 37],
  size: [3, 7],
  min: [2, 5],
  refresh: 'on-show',
  aiMenu: 'company-fundamentals',
});
