import { defineWidget } from '../define';

export default defineWidget({
  id: 'morning-brief-inline',
  title: { en: 'Morning Brief' },
  short: { en: 'Morning brief', es: 'Brief matinal' },
  at: [6, 92],
  size: [6, 7],
  min: [4, 6],
  refresh: 'on-show',
  aiMenu: 'morning-brief',
  innerFrames: { 'morning-brief-inline': 'Morning Brief' },
});
