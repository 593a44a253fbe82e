// The settings screen: its tab bar, its message card, and one component per group.
import { useState } from 'react';
import { CarteMessage } from '../../kit/CarteMessage';
import type { ResultatOperation } from '../settings';
import type { ActionsParametres } from './parametres/actions';
import { OngletAffichage } from './parametres/OngletAffichage';
import { OngletIdentite } from './parametres/OngletIdentite';
import { OngletOrientation } from './parametres/OngletOrientation';
import { OngletVisuels } from './parametres/OngletVisuels';

type Groupe = 'identite' | 'visuels' | 'orientation' | 'affichage';

const ONGLETS: readonly [Groupe, string][] = [
  ['identite', 'Identité'],
  ['visuels', 'Visuels A4'],
  ['orientation', 'Orientation'],
  ['affichage', 'Affichage'],
];

interface Message {
  texte: string;
  erreur: boolean;
}

export function EcranParametres() {
  const [groupe, setGroupe] = useState<Groupe | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const [occupe, setOccupe] = useState(false);

  const actions: ActionsParametres = {
    occupe,
    executer: async (operation: () => Promise<ResultatOperation>) => {
      setOccupe(true);
      try {
        const r = await operation();
        setMessage({ texte: r.message, erreur: !r.ok });
      } finally {
        setOccupe(false);
      }
    },
    annoncer: (texte: string) => setMessage({ texte, erreur: false }),
  };
  const visible = (g: Groupe) => groupe === null || groupe === g;

  return (
    <>
      <h1 className="titre-page masque-sur-telephone">Paramètres</h1>

      <div className="onglets" role="group" aria-label="Rubriques des paramètres">
        {ONGLETS.map(([g, libelle]) => (
          <button
            key={g}
            type="button"
            aria-pressed={groupe === g}
            onClick={() => setGroupe((avant) => (avant === g ? null : g))}
          >
            {libelle}
          </button>
        ))}
        <button type="button" aria-pressed={groupe === null} onClick={() => setGroupe(null)}>
          Tout afficher
        </button>
      </div>

      {message && (
        <CarteMessage
          message={message.texte}
          erreur={message.erreur}
          onFermer={() => setMessage(null)}
        />
      )}

      <OngletIdentite actions={actions} visible={visible('identite')} />
      <OngletVisuels actions={actions} visible={visible('visuels')} />
      <OngletOrientation actions={actions} visible={visible('orientation')} />
      <OngletAffichage actions={actions} visible={visible('affichage')} />
    </>
  );
}
