// The update card's and the forced-update screen's texts in both languages.
import type { BilingualTexts } from '../i18n/types';

const en = {
  update: {
    cardTitle: 'New update available',
    version: 'Version {version}',
    updateNow: 'Update now',
    dismiss: 'Dismiss',
    installing: 'Installing update... {n}%',
    progressLabel: 'Update download',
    failed: 'Update failed: {message}',
    screenTitle: 'Update Available',
    screenButton: 'Update Now',
    noteBefore: 'Download the latest build from',
    noteAfter: 'or your store app.',
  },
};

const es: typeof en = {
  update: {
    cardTitle: 'Nueva actualización disponible',
    version: 'Versión {version}',
    updateNow: 'Actualizar ahora',
    dismiss: 'Descartar',
    installing: 'Instalando actualización... {n}%',
    progressLabel: 'Descarga de la actualización',
    failed: 'La actualización falló: {message}',
    screenTitle: 'Actualización disponible',
    screenButton: 'Actualizar ahora',
    noteBefore: 'Descarga la última versión desde',
    noteAfter: 'o desde tu tienda de aplicaciones.',
  },
};

export const updateTexts: BilingualTexts<typeof en> = { en, es };
