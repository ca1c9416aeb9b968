import { defineWidget } from '../define';

export default defineWidget({
  id: 'crypto',
  title: { en: 'Crypto' },
  short: { en: 'Crypto majors', es: 'Cripto majors' },
  at: [5, 17],
  size: [3, 4],
  min: [2, 4],
  refresh: 'dashboard',
  aiMenu: 'crypto',
  body: () => import('./body'),
});
