import { defineWidget } from '../define';

export default defineWidget({
  id: 'dividend-calendar',
  title: { en: 'Dividend Calendar' },
  short: { en: 'Dividends', es: 'Dividendos' },
  at: [6, 50],
  size: [3, 6],
  min: [2, 5],
  refresh: 'on-show',
});
