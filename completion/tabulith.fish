# fish completion for tabulith: its commands, their options and the values
# of --format and --section; for get and set the section, then the record
# and field names of the game file (-f PATH, or DUNE2.EXE here), read from
# the program's own CSV dump of that table; file names where a file goes.

# The words before the one being completed that are neither options nor
# their values: the command, then its arguments. After "--" every word is
# an argument.
function __tabulith_arguments
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l skip 0
    set -l dashes 0
    for token in $tokens
        if test $skip = 1
            set skip 0
            continue
        end
        if test $dashes = 1
            printf '%s\n' $token
            continue
        end
        switch $token
            case --
                set dashes 1
            case -f --format --section --title --author --description
                set skip 1
            case '-*'
            case '*'
                printf '%s\n' $token
        end
    end
end

# True when the command is one of COMMANDS (none given: when there is no
# command yet).
function __tabulith_command_is
    set -l arguments (__tabulith_arguments)
    if test (count $argv) = 0
        test (count $arguments) = 0
    else
        test (count $arguments) -gt 0; and contains -- $arguments[1] $argv
    end
end

# True when the word being completed is argument N (1 is the first after
# the command) of one of COMMANDS.
function __tabulith_argument_is -a n
    set -l arguments (__tabulith_arguments)
    test (count $arguments) = $n; and contains -- $arguments[1] $argv[2..-1]
end

# The names of SECTION's records (KIND records) or fields (KIND fields) in
# the game file -f names (or DUNE2.EXE here), each once with its index; for
# a word of digits, the indexes with their names. A name that cannot be
# given as it is (empty, with blanks around it, or all digits, which would
# be an index) is left out.
function __tabulith_names -a kind
    set -l tokens (commandline -op)
    set -l program $tokens[1]
    set -l arguments (__tabulith_arguments)
    set -l dump dump --format csv --section $arguments[2]
    set -l i (contains -i -- -f $tokens)
    and set -a dump -f (string replace -r '^~/' "$HOME/" -- $tokens[(math $i + 1)])
    set -l lines ($program $dump 2>/dev/null | string replace -r '\r$' '')
    or return
    # One CSV field at the start of a text: plain, or quoted with its quotes
    # doubled.
    set -l field '^("(?:[^"]|"")*"|[^,]*)(?:,|$)'
    set -l indexed
    if test $kind = fields
        set -l line (string replace -r '^Index,Name,' '' -- $lines[1])
        while test -n "$line"
            set -l found (string match -r -- $field $line)
            or break
            set -a indexed $found[2]
            set line (string sub -s (math (string length -- "$found[1]") + 1) -- $line)
        end
    else
        for line in $lines[2..-1]
            set -l found (string match -r -- $field (string replace -r '^[0-9]+,' '' -- $line))
            and set -a indexed $found[2]
        end
    end
    set -l names
    for i in (seq (count $indexed))
        set -l name $indexed[$i]
        if string match -q '"*"' -- $name
            set name (string sub -s 2 -e -1 -- $name | string replace -a '""' '"')
        end
        # The apostrophe the dump puts before a name a spreadsheet would
        # read as a number or a formula is not part of it.
        set name (string replace -r "^'" '' -- $name)
        set indexed[$i] $name
    end
    if string match -qr '^[0-9]+$' -- (commandline -ct)
        for i in (seq (count $indexed))
            printf '%s\t%s\n' (math $i - 1) $indexed[$i]
        end
        return
    end
    # A name that starts with "-" only after a "--", where it is no option.
    set -l dashed (contains -- -- (commandline -opc); and echo 1)
    set -l shown
    for i in (seq (count $indexed))
        set -l name $indexed[$i]
        string match -qr '^$|^ | $|^[0-9]+$' -- $name; and continue
        test -z "$dashed"; and string match -q -- '-*' $name; and continue
        contains -- $name $shown; and continue
        set -a shown $name
        printf '%s\t%s\n' $name (string replace -r 's$' '' -- $kind)' '(math $i - 1)
    end
end

complete -c tabulith -f

complete -c tabulith -n __tabulith_command_is -a dump -d 'Print every record and field of the tables'
complete -c tabulith -n __tabulith_command_is -a diff -d 'Print the fields whose bytes differ between two game files'
complete -c tabulith -n __tabulith_command_is -a apply -d 'Write the changes of a patch, all of them or none'
complete -c tabulith -n __tabulith_command_is -a get -d 'Print the value of one field'
complete -c tabulith -n __tabulith_command_is -a set -d "Write one field, by the editor's rules"
complete -c tabulith -n __tabulith_command_is -a import -d 'Write the cells of a table from dump --format csv, all or none'
complete -c tabulith -n __tabulith_command_is -a check -d 'List the values of the tables that the editor cannot give'
complete -c tabulith -n __tabulith_command_is -a fields -d 'List every field: its type, size, offset, what it takes and its help'
complete -c tabulith -n __tabulith_command_is -l version -d 'Show the version'
complete -c tabulith -n __tabulith_command_is -s r -l read-only -d 'Open the editor for reading only'

complete -c tabulith -s h -l help -d 'Show the help'
complete -c tabulith -n "__tabulith_command_is; or __tabulith_command_is dump apply get set import check" \
    -s f -r -F -d 'The game file, or a directory holding DUNE2.EXE'

complete -c tabulith -n '__tabulith_command_is dump' -l format -x -a 'text json csv' -d 'The output format'
complete -c tabulith -n '__tabulith_command_is dump' -l section -x -a 'units structures' -d 'Only this table'
complete -c tabulith -n '__tabulith_command_is diff' -l format -x -a 'text json markdown' -d 'The output format'
complete -c tabulith -n '__tabulith_command_is get check fields' -l format -x -a 'text json' -d 'The output format'
complete -c tabulith -n '__tabulith_command_is diff' -l title -x -d "The patch's title"
complete -c tabulith -n '__tabulith_command_is diff' -l author -x -d 'Who made the patch'
complete -c tabulith -n '__tabulith_command_is diff' -l description -x -d 'What the patch does'
complete -c tabulith -n '__tabulith_argument_is 1 diff; or __tabulith_argument_is 2 diff' -F
complete -c tabulith -n '__tabulith_command_is apply import' -l dry-run -d 'Check and list the changes, write nothing'
complete -c tabulith -n '__tabulith_command_is apply' -l force -d "Write even where the file does not hold a change's old bytes"
complete -c tabulith -n '__tabulith_command_is apply' -l reverse -d 'Undo the patches'
complete -c tabulith -n '__tabulith_command_is apply' -F
complete -c tabulith -n '__tabulith_argument_is 1 import' -F

complete -c tabulith -n '__tabulith_command_is get' -l value -d 'Print the value as set takes it back'
complete -c tabulith -n '__tabulith_argument_is 1 get set fields' -a 'units structures'
complete -c tabulith -n '__tabulith_argument_is 2 get set' -a '(__tabulith_names records)'
complete -c tabulith -n '__tabulith_argument_is 3 get set' -a '(__tabulith_names fields)'
