// "Répartir le cachet": the artists who took part, their shares by quote-part or equally,
// the totals, the writing of the cash-box records and the distribution sheet; for a sharing
// already written, its totals, what changed since and the records still to write.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { EnregistrementModule } from '../catalogue';
import { MODULE1 } from '../catalogue/artistes';
import { MODULE5 } from '../catalogue/caisse';
import { texteErreur } from '../erreurs';
import { formaterMontant, lireNombre } from '../money';
import {
  artistesDisponibles,
  fichesCaisseRepartition,
  LIBELLES_MODE,
  lireMontantEntier,
  lirePourcentage,
  lirePrestation,
  repartirCachet,
  trouverRepartition,
  type Artiste,
  type ModeRepartition,
} from '../repartition';
import type { Structure } from '../settings';
import type { SourceDonnees } from '../workspace/source';
import { CarteMessage, type MessageEspace } from '../../kit/CarteMessage';
import { PRIORITE_RETOUR } from '../../kit/contexte';
import { useChargement } from '../../kit/useChargement';
import { usePiegeFocus } from '../../kit/usePiegeFocus';
import { ApercuDocument } from '../../documents/ApercuDocument';
import type { Orientation } from '../../documents/layout';
import { nomBordereau, nomBordereauEnregistre, optionsBordereau, type Bordereau } from '../../documents/repartition';
import { ecrireRepartition } from './ecriture';
import { lirePreferencesRepartition, memoriserPreferencesRepartition } from './preferences';
import './repartition.css';

export interface ProprietesEcranRepartition {
  /** The module 3 record whose fee is shared. */
  readonly prestation: EnregistrementModule;
  readonly source: SourceDonnees;
  readonly structure: Structure;
  enregistrerRetour?(priorite: number, gestionnaire: () => boolean): () => void;
  signalerChangementDonnees(): void;
  /** Shows the cash box filtered on this performance; absent where there is no navigation. */
  ouvrirFichesCaisse?(reference: string): void;
  onFermer(): void;
}

interface Choix {
  readonly coche: boolean;
  readonly saisie: string;
}

interface Donnees {
  readonly fichesArtistes: EnregistrementModule[];
  readonly artistes: Artiste[];
  readonly caisse: EnregistrementModule[];
}

const pluriel = (n: number, mot: string): string => `${n} ${mot}${n > 1 ? 's' : ''}`;

/** The three totals, of the sharing being made or of the one already written. */
function Totaux(p: { cachet: number; totalArtistes: number; partTroupe: number; montant: (n: number) => string }) {
  return (
    <section className="repartition-totaux" aria-label="Totaux">
      <div className="carte kpi">
        <span className="kpi-libelle">Cachet global convenu</span>
        <span className="kpi-valeur montant">{p.montant(p.cachet)}</span>
      </div>
      <div className="carte kpi">
        <span className="kpi-libelle">Total artistes</span>
        <span className="kpi-valeur montant">{p.montant(p.totalArtistes)}</span>
      </div>
      <div className={p.partTroupe < 0 ? 'carte kpi negatif' : 'carte kpi'}>
        <span className="kpi-libelle">Part de la troupe</span>
        <span className="kpi-valeur montant">{p.montant(p.partTroupe)}</span>
      </div>
    </section>
  );
}

export function EcranRepartition(p: ProprietesEcranRepartition) {
  const { source, onFermer } = p;
  const prestation = useMemo(() => lirePrestation(p.prestation), [p.prestation]);
  const devise = p.structure.devise || 'FCFA';
  const montant = (n: number) => formaterMontant(n, devise);

  const [donnees, setDonnees] = useState<Donnees | null>(null);
  const [choix, setChoix] = useState<Readonly<Record<string, Choix>>>({});
  const [preferences, setPreferences] = useState(lirePreferencesRepartition);
  const [saisiePourcentage, setSaisiePourcentage] = useState(() => String(preferences.pourcentageTroupe));
  const [message, setMessage] = useState<MessageEspace | null>(null);
  const [enCours, setEnCours] = useState(false);
  const [bordereau, setBordereau] = useState<Bordereau | null>(null);
  const [orientation, setOrientation] = useState<Orientation>('portrait');
  const [chargements, setChargements] = useState(0);

  useChargement(
    async (): Promise<Donnees> => {
      const [fichesArtistes, caisse] = await Promise.all([source.charger(MODULE1), source.charger(MODULE5)]);
      return { fichesArtistes, artistes: artistesDisponibles(fichesArtistes), caisse };
    },
    (d) => {
      setDonnees(d);
      // Every artist is ticked with their quote-part at first; a reload keeps what was typed.
      setChoix((avant) =>
        Object.fromEntries(d.artistes.map((a) => [a.id, avant[a.id] ?? { coche: true, saisie: String(a.quotePart) }])),
      );
    },
    (e) => setMessage({ texte: `Chargement des artistes et de la caisse impossible : ${texteErreur(e)}`, erreur: true }),
    [source, chargements],
  );

  // ---- the sharing, computed on every change

  const artistes = donnees?.artistes ?? [];
  const participants = artistes.filter((a) => choix[a.id]?.coche);
  const saisies = participants.map((a) => lireMontantEntier(choix[a.id]?.saisie ?? ''));
  const pourcentage = lirePourcentage(saisiePourcentage);
  const { mode } = preferences;
  let erreurSaisie: string | null = null;
  if (mode === 'quote-parts') {
    const fautive = saisies.findIndex((s) => s === null);
    if (fautive >= 0) {
      erreurSaisie = `Part de ${participants[fautive].nom} : saisissez un montant entier en francs, sans centimes.`;
    }
  } else if (pourcentage === null) {
    erreurSaisie = 'Part gardée par la troupe : saisissez un pourcentage entier entre 0 et 100.';
  }
  const resultat = repartirCachet({
    cachet: prestation.cachet,
    parts: saisies.map((s) => s ?? 0),
    mode,
    pourcentageTroupe: pourcentage ?? 0,
    devise,
  });
  const erreur = prestation.erreur ?? erreurSaisie ?? resultat.erreur ?? null;
  const partDe = new Map(participants.map((a, i) => [a.id, resultat.parts[i]]));
  const trouvee = useMemo(
    () => (donnees ? trouverRepartition(donnees.caisse, prestation, donnees.fichesArtistes, devise) : null),
    [donnees, prestation, devise],
  );
  const dejaReparti = trouvee !== null;
  const incomplete = trouvee?.etat === 'incomplete';
  const exemples = artistes.length > 0 && artistes.every((a) => a.exemple);

  const changerMode = (m: ModeRepartition) => {
    const suivantes = { ...preferences, mode: m };
    setPreferences(suivantes);
    memoriserPreferencesRepartition(suivantes);
  };
  const changerPourcentage = (saisie: string) => {
    setSaisiePourcentage(saisie);
    const lu = lirePourcentage(saisie);
    if (lu !== null) {
      const suivantes = { ...preferences, pourcentageTroupe: lu };
      setPreferences(suivantes);
      memoriserPreferencesRepartition(suivantes);
    }
  };
  const changerChoix = (id: string, changement: Partial<Choix>) =>
    setChoix((c) => ({ ...c, [id]: { ...c[id], ...changement } }));
  const toutCocher = (coche: boolean) =>
    setChoix((c) => Object.fromEntries(Object.entries(c).map(([id, v]) => [id, { ...v, coche }])));

  const lignes = participants.map((a) => ({ nom: a.nom, role: a.role, part: partDe.get(a.id) ?? 0 }));

  const enregistrerRepartition = async () => {
    if (erreur || dejaReparti || enCours || !donnees) return;
    setEnCours(true);
    setMessage(null);
    try {
      const valeurs = fichesCaisseRepartition(prestation, lignes, resultat.partTroupe, {
        mode,
        pourcentageTroupe: pourcentage ?? 0,
      });
      await ecrire(valeurs, false);
    } finally {
      setEnCours(false);
    }
  };

  const ecrire = async (valeurs: Parameters<typeof ecrireRepartition>[2], complement: boolean) => {
    const issue = await ecrireRepartition(source, MODULE5, valeurs, { complement });
    setMessage({ texte: issue.message, erreur: !issue.ok });
    if (issue.ecrits > 0) {
      p.signalerChangementDonnees();
      setChargements((n) => n + 1);
    }
  };

  // The records a refused or interrupted write left out, or deleted since, written again
  // under the identities the sharing gave them.
  const ecrireManquantes = async () => {
    if (!trouvee || trouvee.manquantes.length === 0 || enCours) return;
    setEnCours(true);
    setMessage(null);
    try {
      await ecrire(trouvee.manquantes, true);
    } finally {
      setEnCours(false);
    }
  };

  const ouvrirBordereau = () => {
    if (trouvee) {
      const { cachet, lignes: parts, partTroupe, mode: calcul } = trouvee;
      setBordereau({ prestation, cachet, lignes: parts, partTroupe, ...(calcul ? { mode: calcul } : {}) });
    } else if (!erreur) {
      setBordereau({
        prestation,
        cachet: prestation.cachet,
        lignes,
        partTroupe: resultat.partTroupe,
        mode: { mode, pourcentageTroupe: pourcentage ?? 0 },
      });
    }
  };

  // ---- Escape and the shell's back action: the viewer first (its own layer), then this screen

  const ref = useRef<HTMLDivElement>(null);
  usePiegeFocus(ref, onFermer);
  const { enregistrerRetour } = p;
  const fermerRef = useRef(onFermer);
  useEffect(() => {
    fermerRef.current = onFermer;
  }, [onFermer]);
  useEffect(
    () =>
      enregistrerRetour?.(PRIORITE_RETOUR.dialogueModifications, () => {
        fermerRef.current();
        return true;
      }),
    [enregistrerRetour],
  );
  const fermerBordereau = useCallback(() => setBordereau(null), []);
  // When the focused button goes (the footer leaves once the sharing is recorded), the focus
  // comes back to the dialog, so that Escape and Tab keep working.
  useEffect(() => {
    const el = ref.current;
    if (!bordereau && el && !el.contains(document.activeElement)) el.focus();
  }, [bordereau, trouvee?.etat, donnees]);

  const titre = `Répartir le cachet — ${prestation.reference}`;
  const nbCoches = participants.length;
  const ecart = nbCoches !== prestation.alignes;

  return (
    <>
      <div className="voile repartition-voile">
        <div ref={ref} className="repartition" tabIndex={-1} role="dialog" aria-modal="true" aria-labelledby="repartition-titre">
          <header className="repartition-haut">
            <button type="button" className="btn btn-discret" onClick={onFermer}>
              ← Retour
            </button>
            <div className="repartition-titres">
              <h2 id="repartition-titre">{titre}</h2>
              <p className="repartition-client">{prestation.client}</p>
            </div>
            <button type="button" className="btn btn-discret" onClick={onFermer}>
              Fermer
            </button>
          </header>

          <div className="repartition-corps">
            {message && <CarteMessage message={message.texte} erreur={message.erreur} onFermer={() => setMessage(null)} />}
            {!donnees && !message && <p className="repartition-attente">Chargement des artistes…</p>}

            {donnees && trouvee && (
              <section
                className={incomplete ? 'carte repartition-deja incomplete' : 'carte repartition-deja'}
                aria-label={incomplete ? 'Répartition incomplète' : 'Répartition déjà enregistrée'}
              >
                <p>
                  {incomplete
                    ? `La répartition de ce cachet est incomplète : ${pluriel(trouvee.fiches.length, 'fiche')} de caisse sur ${trouvee.prevues} ${trouvee.fiches.length > 1 ? 'sont écrites' : 'est écrite'}. Écrivez les fiches manquantes pour la terminer ; les fiches déjà écrites restent telles quelles.`
                    : `Le cachet de cette prestation est déjà réparti en ${pluriel(trouvee.fiches.length, 'fiche')} de caisse « Partage défraiements artistes ». Rien n'est écrit une seconde fois.`}
                </p>
                {incomplete && (
                  <div className="repartition-manquantes">
                    <h3 id="repartition-manquantes">Fiches manquantes</h3>
                    <ul className="repartition-existantes" aria-labelledby="repartition-manquantes">
                      {trouvee.manquantes.map((v) => (
                        <li key={String(v.id)}>
                          <span>{String(v.tiers_concerne ?? '')}</span>
                          <span className="chiffres">{montant(lireNombre(v.montant_attendu))}</span>
                        </li>
                      ))}
                    </ul>
                    <button
                      type="button"
                      className="btn btn-primaire"
                      onClick={() => void ecrireManquantes()}
                      disabled={enCours}
                    >
                      {enCours ? 'Écriture…' : 'Écrire les fiches manquantes'}
                    </button>
                  </div>
                )}
                <Totaux
                  cachet={trouvee.cachet}
                  totalArtistes={trouvee.cachet - trouvee.partTroupe}
                  partTroupe={trouvee.partTroupe}
                  montant={montant}
                />
                {trouvee.avertissements.length > 0 && (
                  <div className="repartition-ecart" role="status">
                    {trouvee.avertissements.map((t, i) => (
                      <p key={i}>{t}</p>
                    ))}
                  </div>
                )}
                {incomplete && <h3 id="repartition-ecrites">Fiches écrites</h3>}
                <ul className="repartition-existantes" aria-labelledby={incomplete ? 'repartition-ecrites' : undefined}>
                  {trouvee.fiches.map((f) => (
                    <li key={f.id}>
                      <span>{String(f.tiers_concerne ?? '')}</span>
                      <span className="chiffres">{montant(lireNombre(f.montant_attendu))}</span>
                    </li>
                  ))}
                </ul>
                <div className="rangee-boutons">
                  {p.ouvrirFichesCaisse && (
                    <button
                      type="button"
                      className={incomplete ? 'btn btn-secondaire' : 'btn btn-primaire'}
                      onClick={() => p.ouvrirFichesCaisse?.(prestation.reference)}
                    >
                      Ouvrir les fiches de caisse
                    </button>
                  )}
                  <button type="button" className="btn btn-secondaire" onClick={ouvrirBordereau}>
                    Bordereau de répartition A4
                  </button>
                </div>
              </section>
            )}

            {donnees && !dejaReparti && (
              <>
                <section className="repartition-mode" aria-label="Mode de partage">
                  <div className="segment" role="radiogroup" aria-label="Mode de partage">
                    {(['quote-parts', 'egal'] as const).map((m) => (
                      <button
                        key={m}
                        type="button"
                        role="radio"
                        aria-checked={mode === m}
                        onClick={() => changerMode(m)}
                      >
                        {LIBELLES_MODE[m]}
                      </button>
                    ))}
                  </div>
                  <p className="repartition-aide">
                    {mode === 'quote-parts'
                      ? 'Chaque artiste reçoit sa part (sa quote-part, modifiable) ; la troupe garde le reste.'
                      : "La troupe garde le pourcentage choisi ; le reste est divisé à parts égales en francs entiers, le reliquat revient à la troupe."}
                  </p>
                  {mode === 'egal' && (
                    <div className="champ repartition-pourcentage">
                      <label htmlFor="repartition-pourcentage">Part gardée par la troupe (%)</label>
                      <input
                        id="repartition-pourcentage"
                        className={pourcentage === null ? 'saisie en-erreur' : 'saisie'}
                        inputMode="numeric"
                        value={saisiePourcentage}
                        onChange={(e) => changerPourcentage(e.target.value)}
                      />
                    </div>
                  )}
                </section>

                <Totaux
                  cachet={prestation.cachet}
                  totalArtistes={resultat.totalArtistes}
                  partTroupe={resultat.partTroupe}
                  montant={montant}
                />

                {erreur && (
                  <p className="repartition-erreur" role="alert">
                    {erreur}
                  </p>
                )}

                <section className="repartition-artistes" aria-label="Artistes">
                  <div className="repartition-compte">
                    <p>
                      {pluriel(nbCoches, 'artiste')} coché{nbCoches > 1 ? 's' : ''} sur {artistes.length} · Artistes alignés :{' '}
                      {prestation.alignes}
                    </p>
                    <div className="rangee-boutons">
                      <button type="button" className="btn btn-discret" onClick={() => toutCocher(true)}>
                        Tout cocher
                      </button>
                      <button type="button" className="btn btn-discret" onClick={() => toutCocher(false)}>
                        Tout décocher
                      </button>
                    </div>
                  </div>
                  {ecart && artistes.length > 0 && (
                    <p className="repartition-ecart" role="status">
                      Le nombre d'artistes cochés ({nbCoches}) diffère des artistes alignés sur la prestation (
                      {prestation.alignes}) : vérifiez la liste avant d'enregistrer.
                    </p>
                  )}
                  {exemples && (
                    <p className="repartition-aide">
                      Artistes d'exemple : aucun artiste réel n'est encore enregistré dans le module Artistes.
                    </p>
                  )}
                  {artistes.length === 0 ? (
                    <p className="repartition-aide">
                      Aucun artiste disponible : enregistrez vos artistes dans le module Artistes (ceux « En congé » ne
                      sont pas proposés).
                    </p>
                  ) : (
                    <ul className="repartition-liste">
                      {artistes.map((a) => {
                        const c = choix[a.id] ?? { coche: false, saisie: '' };
                        const invalide = mode === 'quote-parts' && c.coche && lireMontantEntier(c.saisie) === null;
                        return (
                          <li key={a.id} className={c.coche ? 'repartition-ligne' : 'repartition-ligne decoche'}>
                            <label className="case repartition-case">
                              <input
                                type="checkbox"
                                checked={c.coche}
                                aria-label={`${a.nom} a participé`}
                                onChange={(e) => changerChoix(a.id, { coche: e.target.checked })}
                              />
                              <span className="repartition-nom">
                                <strong>{a.nom}</strong>
                                <span>
                                  {a.role || '—'} · Quote-part {montant(a.quotePart)}
                                </span>
                              </span>
                            </label>
                            {mode === 'quote-parts' ? (
                              <input
                                className={invalide ? 'saisie repartition-part en-erreur' : 'saisie repartition-part'}
                                inputMode="numeric"
                                aria-label={`Part de ${a.nom} (${devise})`}
                                aria-invalid={invalide}
                                value={c.saisie}
                                disabled={!c.coche}
                                onChange={(e) => changerChoix(a.id, { saisie: e.target.value })}
                              />
                            ) : (
                              <span className="repartition-part calculee chiffres" aria-label={`Part de ${a.nom}`}>
                                {c.coche ? montant(partDe.get(a.id) ?? 0) : '—'}
                              </span>
                            )}
                          </li>
                        );
                      })}
                    </ul>
                  )}
                </section>
              </>
            )}
          </div>

          {donnees && !dejaReparti && (
            <footer className="repartition-bas">
              <button type="button" className="btn btn-secondaire" onClick={ouvrirBordereau} disabled={erreur !== null}>
                Bordereau A4
              </button>
              <button
                type="button"
                className="btn btn-primaire"
                onClick={() => void enregistrerRepartition()}
                disabled={erreur !== null || enCours}
              >
                {enCours ? 'Enregistrement…' : 'Enregistrer la répartition'}
              </button>
            </footer>
          )}
        </div>
      </div>
      {bordereau && (
        <ApercuDocument
          orientation={orientation}
          construire={(o) => ({
            options: optionsBordereau(bordereau, p.structure, o),
            nomFichierPdf: nomBordereau(prestation.reference, o),
            nomEnregistrement: () => nomBordereauEnregistre(prestation.reference, o),
          })}
          onChangerOrientation={setOrientation}
          onFermer={fermerBordereau}
          partagePdf
          prioriteRetour={PRIORITE_RETOUR.apercu}
        />
      )}
    </>
  );
}
