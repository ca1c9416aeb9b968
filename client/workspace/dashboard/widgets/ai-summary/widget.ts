import { defineWidget } from '../define';

export default defineWidget({
  id: 'ai-summary',
  title: { en: 'Veko AI Insights' },
  short: { en: 'AI brief', es: 'Brief IA' },
  at: [8, 23],
  size: [4, 8],
  min: [3, 8],
  refresh: 'on-show',
  aiMenu: 'personal-desk',
});
