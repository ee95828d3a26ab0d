# cmake -DINPUT=file -DOUTPUT=file -P WindowsText.cmake: a copy of a text file with its lines
# ended as Windows ends them (CR LF), for the readers a person on Windows opens it with.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
