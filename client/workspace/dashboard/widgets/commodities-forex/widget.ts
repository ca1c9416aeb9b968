import { defineWidget } from '../define';
import { commoditiesForexTexts } from './texts';

export default defineWidget({
  id: 'commodities-forex',
  title: { en: 'Commodities & Forex' },
  short: { en: 'FX & commodities', es: 'FX y materias primas' },
  at: [5, 12],
  size: [3, 5],
  min: [3, 4],
  refresh: 'dashboard',
  texts: commoditiesForexTexts,
  body: () => import('./body'),
});
