import { defineWidget } from '../define';
import { sectorsTexts } from './texts';

export default defineWidget({
  id: 'sectors',
  title: { en: 'Sector Rotation' },
  short: { en: 'Sectors', es: 'Sectores' },
  at: [0, 19],
  size: [5, 6],
  min: [4, 6],
  refresh: 'dashboard-full',
  aiMenu: 'equity-structure',
  texts: sectorsTexts,
  body: () => import('./body'),
});
