import { defineWidget } from '../define';

export default defineWidget({
  id: 'triggered-alerts-today',
  title: { en: 'Alerts Fired Today' },
  short: { en: 'Alerts fired', es: 'Alertas disparadas' },
  at: [0, 92],
  size: [6, 7],
  min: [3, 4],
  refresh: { kind: 'custom', note: 'with the alert rules' },
  aiMenu: 'personal-desk',
  innerFrames: { 'triggered-alerts-today': 'Triggered Alerts Today' },
});
