# SPDX-License-Identifier: MIT
# bash completion for quillmark-cli: its commands, each command's options (long, and the letters
# of the short ones), the genre names of --genre and -g (quoted where the shell would split or read
# them), settings files and the files to work on.

# The genre list, numbers 0 to 147 in order.
_quillmark_cli_genres=(
    "Blues" "Classic Rock" "Country" "Dance" "Disco" "Funk" "Grunge" "Hip-Hop" "Jazz" "Metal"
    "New Age" "Oldies" "Other" "Pop" "R&B" "Rap" "Reggae" "Rock" "Techno" "Industrial"
    "Alternative" "Ska" "Death Metal" "Pranks" "Soundtrack" "Euro-Techno" "Ambient" "Trip-Hop"
    "Vocal" "Jazz+Funk" "Fusion" "Trance" "Classical" "Instrumental" "Acid" "House" "Game"
    "Sound Clip" "Gospel" "Noise" "Alternative Rock" "Bass" "Soul" "Punk" "Space" "Meditative"
    "Instrumental Pop" "Instrumental Rock" "Ethnic" "Gothic" "Darkwave" "Techno-Industrial"
    "Electronic" "Pop-Folk" "Eurodance" "Dream" "Southern Rock" "Comedy" "Cult" "Gangsta"
    "Top 40" "Christian Rap" "Pop/Funk" "Jungle" "Native US" "Cabaret" "New Wave" "Psychadelic"
    "Rave" "Showtunes" "Trailer" "Lo-Fi" "Tribal" "Acid Punk" "Acid Jazz" "Polka" "Retro"
    "Musical" "Rock & Roll" "Hard Rock" "Folk" "Folk-Rock" "National Folk" "Swing" "Fast Fusion"
    "Bebob" "Latin" "Revival" "Celtic" "Bluegrass" "Avantgarde" "Gothic Rock" "Progressive Rock"
    "Psychedelic Rock" "Symphonic Rock" "Slow Rock" "Big Band" "Chorus" "Easy Listening"
    "Acoustic" "Humour" "Speech" "Chanson" "Opera" "Chamber Music" "Sonata" "Symphony"
    "Booty Bass" "Primus" "Porn Groove" "Satire" "Slow Jam" "Club" "Tango" "Samba" "Folklore"
    "Ballad" "Power Ballad" "Rhytmic Soul" "Freestyle" "Duet" "Punk Rock" "Drum Solo" "Acapella"
    "Euro-House" "Dance Hall" "Goa" "Drum & Bass" "Club-House" "Hardcore" "Terror" "Indie"
    "BritPop" "Negerpunk" "Polsk Punk" "Beat" "Christian Gangsta" "Heavy Metal" "Black Metal"
    "Crossover" "Contemporary Christian" "Christian Rock" "Merengue" "Salsa" "Thrash Metal"
    "Anime" "JPop" "SynthPop"
)

# The option a word of letters ("-nrg") leaves waiting for the next word: the first letter in it
# that takes a value, when nothing follows that letter in the word ("-tX" holds its own value).
_quillmark_cli_waiting_letter()
{
    local word=$1 i letter
    [[ $word == -[!-]* ]] || return
    for ((i = 1; i < ${#word}; i++)); do
        letter=${word:i:1}
        if [[ $letter == [taAycgT] ]]; then
            ((i == ${#word} - 1)) && printf '%s' "-$letter"
            return
        fi
    done
}

# Genre names that begin with the word typed so far, in any case (as --genre takes them); a name
# with a character the shell would split at or read is offered in single quotes.
_quillmark_cli_genre_names()
{
    local typed=$1 name
    typed=${typed#[\'\"]}
    for name in "${_quillmark_cli_genres[@]}"; do
        [[ ${name,,} == "${typed,,}"* ]] || continue
        if [[ $name == *[!A-Za-z0-9+/-]* ]]; then
            COMPREPLY+=("'$name'")
        else
            COMPREPLY+=("$name")
        fi
    done
}

_quillmark_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local commands="tag edit recode strip undo detect show translit genres history"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands help --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]} options
    local fields="--title --artist --album --year --comment --genre --track --from-name --from-v2 --replace-unwritable --rename --translit --scheme"
    local letters="-t -a -A -y -c -g -T"
    local changes="--dry-run -n --json --preserve-time --no-journal --recursive -r --any-case"
    case $command in
        tag) options="--v11 $fields $letters --settings $changes --" ;;
        edit) options="--v1 --v11 $fields $letters $changes --" ;;
        recode) options="--from --min-confidence $changes --" ;;
        strip) options="$changes --" ;;
        undo) options="--run --dry-run -n --json --no-journal" ;;
        detect) options="--json --recursive -r --any-case --" ;;
        show) options="--json --no-looks-like --looks-like --recursive -r --any-case --" ;;
        translit) options="--scheme --" ;;
        genres) options="--json" ;;
        history) options="--json" ;;
        help)
            ((cword == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        *) return ;;
    esac

    # After "--" every word is a file.
    local i
    for ((i = 2; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    local waiting
    waiting=$(_quillmark_cli_waiting_letter "$prev")
    case $waiting in
        -g) prev=--genre ;;
        -?) return ;;
    esac
    case $prev in
        --genre)
            _quillmark_cli_genre_names "$cur"
            return
            ;;
        --scheme)
            COMPREPLY=($(compgen -W "quillmark icao gost-b iso9" -- "$cur"))
            return
            ;;
        --from)
            COMPREPLY=($(compgen -W "koi8-r cp866 utf-8 low-bytes" -- "$cur"))
            return
            ;;
        --title | --artist | --album | --comment | --year | --track | --rename | --replace-unwritable | --min-confidence | --run)
            return
            ;;
        --settings)
            # --settings=INI, or --settings FILE.ini; a bare --settings is the window's own file.
            if [[ $split == true ]]; then
                _filedir ini
            else
                _filedir '@(ini|mp3)'
            fi
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help -h" -- "$cur"))
        return
    fi

    case $command in
        genres | undo) ;;
        tag | edit | recode | detect) _filedir mp3 ;;
        *) _filedir ;;
    esac
} &&
    complete -F _quillmark_cli quillmark-cli
