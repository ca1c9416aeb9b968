import { defineWidget } from '../define';

export default defineWidget({
  id: 'market-breadth',
  title: { en: 'Market Breadth' },
  short: { en: 'Breadth', es: 'Amplitud' },
  at: [8, 18],
  size: [4, 5],
  min: [2, 4],
  refresh: 'dashboard-full',
});
