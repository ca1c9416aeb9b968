// The dashboard grid's texts in both languages (frame, removal, crash frame, settings, footer, pins).
import type { BilingualTexts } from '../../../core/i18n/types';

const en = {
  dashGrid: {
    region: 'Dashboard',
    loading: 'Loading dashboard…',
    widgetLoading: 'Loading {title}',
    comingSoon: 'Coming soon',
    frame: {
      remove: 'Remove widget',
      removeLabel: 'Remove {title}',
      grip: 'Drag to move',
      newBadge: 'NEW',
      markSeen: 'Marcar como visto',
    },
    confirm: {
      title: 'Remove widget?',
      message: 'Remove "{title}" from the dashboard?',
      remove: 'Remove',
      cancel: 'Cancel',
    },
    crash: {
      title: 'Widget “{title}” crashed',
      unknown: 'Unknown error',
      retry: 'Retry',
      report: 'Report',
    },
    settings: {
      button: 'Dashboard settings',
      layout: 'Layout',
      locked: 'Layout locked — click to unlock',
      unlocked: 'Layout unlocked — click to lock',
      reset: 'Reset to default layout',
      widgets: 'Widgets',
      visible: 'Visible',
      hidden: 'Hidden',
    },
    footer: {
      refreshing: 'Refreshing...',
      updated: 'Updated {time}',
    },
    pin: {
      loadingChart: 'Loading chart…',
      chartMissing: 'Chart data missing',
      noBars: 'No bars to render',
      noRows: 'No rows to display',
      moreRows: '{count} more row hidden',
      moreRowsPlural: '{count} more rows hidden',
      copy: 'Copy',
      copyTitle: 'Copy JSON',
      copied: 'Copied',
    },
  },
};

const es = {
  dashGrid: {
    region: 'Panel',
    loading: 'Cargando el panel…',
    widgetLoading: 'Cargando {title}',
    comingSoon: 'Próximamente',
    frame: {
      remove: 'Quitar widget',
      removeLabel: 'Quitar {title}',
      grip: 'Arrastra para mover',
      newBadge: 'NUEVO',
      markSeen: 'Marcar como visto',
    },
    confirm: {
      title: '¿Quitar el widget?',
      message: '¿Quitar "{title}" del panel?',
      remove: 'Quitar',
      cancel: 'Cancelar',
    },
    crash: {
      title: 'El widget “{title}” ha fallado',
      unknown: 'Error desconocido',
      retry: 'Reintentar',
      report: 'Informar',
    },
    settings: {
      button: 'Ajustes del panel',
      layout: 'Diseño',
      locked: 'Diseño bloqueado — pulsa para desbloquear',
      unlocked: 'Diseño desbloqueado — pulsa para bloquear',
      reset: 'Restablecer el diseño predeterminado',
      widgets: 'Widgets',
      visible: 'Visible',
      hidden: 'Oculto',
    },
    footer: {
      refreshing: 'Actualizando...',
      updated: 'Actualizado {time}',
    },
    pin: {
      loadingChart: 'Cargando gráfico…',
      chartMissing: 'Faltan los datos del gráfico',
      noBars: 'No hay barras que dibujar',
      noRows: 'No hay filas que mostrar',
      moreRows: '{count} fila más oculta',
      moreRowsPlural: '{count} filas más ocultas',
      copy: 'Copiar',
      copyTitle: 'Copiar JSON',
      copied: 'Copiado',
    },
  },
};

export const dashboardGridTexts: BilingualTexts<typeof en> = { en, es };
