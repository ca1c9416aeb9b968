import { defineWidget } from '../define';

export default defineWidget({
  id: 'earnings',
  title: { en: 'Earnings Calendar' },
  short: { en: 'Earnings', es: 'Resultados' },
  at: [0, 36],
  size: [3, 7],
  min: [2, 5],
  refresh: 'dashboard-full',
  aiMenu: 'company-fundamentals',
});
