// The generated entry form of a module: context bar, title, fields laid out for the
// screen width (phone widths, or weighted lines on wide screens), then the buttons.
import { useId, useMemo, type FormEvent, type ReactNode } from 'react';
import type { DefinitionChamp, DefinitionModule } from '../catalogue';
import { CarteMessage, type MessageEspace } from '../../kit/CarteMessage';
import { BarreContexte } from '../../kit/BarreContexte';
import { ChampDate } from './ChampDate';
import { ChampFormulaire } from './ChampFormulaire';
import { dispositionLarge, dispositionTelephone, LARGEUR_FORMULAIRE_LARGE, POIDS_COMPACT } from './disposition';
import { libelleOptimise } from '../libelles';
import type { ErreursFormulaire } from './validation';
import './formulaire.css';
import { LARGEUR_TABLETTE } from '../../kit/disposition';

export interface ProprietesFormulaire {
  readonly module: DefinitionModule;
  readonly valeurs: Readonly<Record<string, unknown>>;
  readonly erreurs: ErreursFormulaire;
  readonly nouveau: boolean;
  readonly entrainementPossible: boolean;
  readonly devise: string;
  readonly largeurFenetre: number;
  readonly enCours: boolean;
  readonly message: MessageEspace | null;
  fermerMessage(): void;
  changer(cle: string, valeur: unknown): void;
  enregistrer(): void;
  quitter(): void;
  sEntrainer(): void;
  enregistrerRetourCalendrier?(gestionnaire: () => boolean): () => void;
}

interface Place {
  readonly champ: DefinitionChamp;
  readonly classe: string;
  readonly largeur?: number;
  readonly compact: boolean;
}

export function Formulaire(p: ProprietesFormulaire) {
  const { module } = p;
  const prefixe = useId();
  const telephone = p.largeurFenetre < LARGEUR_TABLETTE;

  // Lines of fields: one per phone row group, weighted lines from 768 px, full width between.
  const lignes: Place[][] = useMemo(() => {
    if (telephone) {
      const largeurs = dispositionTelephone(module.champs, p.devise, p.largeurFenetre);
      return [module.champs.map((champ, i) => ({ champ, classe: `largeur-${largeurs[i]}`, compact: false }))];
    }
    if (p.largeurFenetre < LARGEUR_FORMULAIRE_LARGE) {
      return [module.champs.map((champ) => ({ champ, classe: 'largeur-plein', compact: false }))];
    }
    return dispositionLarge(module.champs).map((ligne) =>
      ligne.map((c) => ({ champ: c.champ, classe: 'largeur-part', largeur: c.pourcentage, compact: c.poids === POIDS_COMPACT })),
    );
  }, [module, p.devise, p.largeurFenetre, telephone]);

  const soumettre = (e: FormEvent) => {
    e.preventDefault();
    if (!p.enCours) p.enregistrer();
  };

  const rendre = (place: Place): ReactNode => {
    const { champ } = place;
    const id = `${prefixe}-${champ.cle}`;
    // Shares of the line: the space left after the gaps is split in proportion.
    const style = place.largeur !== undefined ? { flex: `${place.largeur} 1 0` } : undefined;
    if (champ.type === 'date') {
      return (
        <ChampDate
          key={champ.cle}
          id={id}
          className={place.classe}
          style={style}
          libelle={champ.libelle}
          libelleOptimise={libelleOptimise(champ, p.devise)}
          obligatoire={champ.obligatoire}
          valeur={String(p.valeurs[champ.cle] ?? '')}
          erreurExterne={p.erreurs[champ.cle]}
          changer={(texte) => p.changer(champ.cle, texte)}
          enregistrerRetour={p.enregistrerRetourCalendrier}
        />
      );
    }
    return (
      <ChampFormulaire
        key={champ.cle}
        id={id}
        className={place.classe}
        style={style}
        champ={champ}
        valeur={p.valeurs[champ.cle]}
        erreur={p.erreurs[champ.cle]}
        devise={p.devise}
        telephone={telephone}
        compact={place.compact}
        changer={(v) => p.changer(champ.cle, v)}
      />
    );
  };

  return (
    <div className="espace-formulaire">
      <BarreContexte
        titre={`${p.nouveau ? 'Nouveau' : 'Modifier'} · ${module.objetCentral}`}
        gauche={{ libelle: 'Retour', action: p.quitter }}
        droite={{ libelle: 'Annuler', action: p.quitter }}
      />
      {p.message && <CarteMessage message={p.message.texte} erreur={p.message.erreur} onFermer={p.fermerMessage} />}
      <form className="carte formulaire-module" noValidate onSubmit={soumettre}>
        <div className="formulaire-titre">
          <h1 className="titre-page">
            {p.nouveau ? 'Enregistrer' : 'Modifier'} — {module.objetCentral}
          </h1>
          {p.entrainementPossible && (
            <button type="button" className="btn btn-secondaire bouton-entrainement" onClick={p.sEntrainer}>
              S'entraîner sur ce formulaire
            </button>
          )}
        </div>
        {lignes.map((ligne, i) => (
          <div key={i} className={telephone ? 'champs-telephone' : 'ligne-champs'}>
            {ligne.map(rendre)}
          </div>
        ))}
        <div className="formulaire-actions">
          <button type="button" className="btn btn-secondaire" onClick={p.quitter}>
            Annuler
          </button>
          <button type="submit" className="btn btn-primaire" disabled={p.enCours}>
            {p.nouveau ? 'Enregistrer' : 'Mettre à jour'}
          </button>
        </div>
      </form>
    </div>
  );
}
