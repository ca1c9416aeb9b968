// The AI activity rail's texts in both languages.
import type { BilingualTexts } from '../../core/i18n/types';

const en = {
  activity: {
    title: 'AI Activity',
    working: 'working…',
    onDemand: 'on demand',
    hide: 'Hide AI Activity',
    listLabel: 'AI activity, newest first',
    emptyTitle: 'No AI activity yet.',
    emptyBody: 'Ask Veko anything — every source it reads shows up here.',
    loading: 'Loading…',
    footer: 'AI-generated analysis, not investment advice.',
    status: { running: 'Running', done: 'Done', vetoed: 'Vetoed', failed: 'Failed' },
    unseen: 'New',
    decision: 'Decision',
    drawer: {
      label: 'AI activity detail',
      title: 'AI activity',
      close: 'Close',
      loading: ' Loading…',
      signals: 'Signals cited',
      risks: 'Risk factors weighed',
      rejected: 'Rejected by validation',
      read: 'What the AI read',
      nothing: 'No further detail for this step.',
      footer:
        'AI-generated analysis for informational purposes only — not investment advice. Veko is not a registered investment adviser.',
    },
    relative: { now: 'just now' },
  },
};

const es = {
  activity: {
    title: 'Actividad de IA',
    working: 'trabajando…',
    onDemand: 'a demanda',
    hide: 'Ocultar actividad de IA',
    listLabel: 'Actividad de IA, la más reciente primero',
    emptyTitle: 'Aún no hay actividad de IA.',
    emptyBody: 'Pregunta lo que quieras a Veko: aquí aparece cada fuente que consulta.',
    loading: 'Cargando…',
    footer: 'Análisis generado por IA, no es asesoramiento de inversión.',
    status: { running: 'En curso', done: 'Hecho', vetoed: 'Vetado', failed: 'Fallido' },
    unseen: 'Nuevo',
    decision: 'Decisión',
    drawer: {
      label: 'Detalle de la actividad de IA',
      title: 'Actividad de IA',
      close: 'Cerrar',
      loading: ' Cargando…',
      signals: 'Señales citadas',
      risks: 'Factores de riesgo ponderados',
      rejected: 'Rechazado por la validación',
      read: 'Lo que leyó la IA',
      nothing: 'No hay más detalle para este paso.',
      footer:
        'Análisis generado por IA solo con fines informativos; no es asesoramiento de inversión. Veko no es un asesor de inversiones registrado.',
    },
    relative: { now: 'ahora mismo' },
  },
};

export const activityTexts: BilingualTexts<typeof en> = { en, es };
