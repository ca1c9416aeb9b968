// Texts of the first-run desk screen.
import type { BilingualTexts } from '../../core/i18n/types';

const en = {
  onboarding: {
    pickDeskHeading: 'Pick your desk',
    pickDeskSubheading: 'Choose a starting layout. You can always change it later.',
    continue: 'Continue',
    widgets: 'widgets',
  },
};

const es: BilingualTexts<typeof en>['es'] = {
  onboarding: {
    pickDeskHeading: 'Elige tu escritorio',
    pickDeskSubheading: 'Elige un layout de inicio. Siempre puedes cambiarlo después.',
    continue: 'Continuar',
    widgets: 'widgets',
  },
};

export const onboardingTexts: BilingualTexts<typeof en> = { en, es };
