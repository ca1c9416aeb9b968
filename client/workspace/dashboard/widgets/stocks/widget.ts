import { defineWidget } from '../define';
import { stocksTexts } from './texts';

export default defineWidget({
  id: 'stocks',
  title: { en: 'Top Stocks' },
  short: { en: 'Top stocks', es: 'Acciones clave' },
  at: [0, 12],
  size: [5, 7],
  min: [3, 5],
  refresh: { kind: 'custom', note: 'dashboard data; regions on tab choice, not within 15 s' },
  aiMenu: 'equity-structure',
  texts: stocksTexts,
  body: () => import('./body'),
});
