import { defineWidget } from '../define';
import { indicesTexts } from './texts';

export default defineWidget({
  id: 'indices',
  title: { en: 'Indices & VIX' },
  short: { en: 'Index ETFs', es: 'ETFs índice' },
  at: [0, 8],
  size: [12, 4],
  min: [6, 4],
  refresh: 'dashboard',
  aiMenu: 'equity-structure',
  texts: indicesTexts,
  body: () => import('./body'),
});
