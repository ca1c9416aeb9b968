import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'market-tide',
  title: { en: 'Market Tide' },
  short: { en: 'Market tide', es: 'Marea del mercado' },
  at: [6, 99],
  size: [6, 7],
  min: [3, 6],
  refresh: every(60),
  shippedIn: '2026-05-21',
});
